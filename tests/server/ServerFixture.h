/*
 * Builds and tears down the stack that the server tests run on. SetUp makes a temporary folder,
 * gets a store URL for the kind named by the test parameter, opens the store and starts the server
 * on top of it; a fatal failure on the way skips the test body but not TearDown. Tests then act
 * over HTTP through NewPlayer, or read store_ directly to check what was recorded.
 */
#pragma once
// A reward server in the test process on a free local port, over a fresh store of either kind:
// an SQLite file in a temporary folder, or a new database of the binary's one PostgreSQL cluster.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PgCluster.h"
#include "engine/Paths.h"
#include "server/RewardClient.h"
#include "server/RewardServer.h"
#include "server/RewardStore.h"

namespace servertest {

inline std::string FreshStoreUrl(const std::string& kind, const std::string& tmpDir) {
  if (kind == "sqlite") return "sqlite:" + tmpDir + "/rewards.sqlite3";
  std::string why;
  testutil::PgCluster* pg = testutil::PgCluster::Shared(&why);
  if (!pg) {
    ADD_FAILURE() << "no PostgreSQL cluster: " << why;
    return "";
  }
  return pg->NewDatabase();
}

class ServerTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/knife-server-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    url_ = FreshStoreUrl(GetParam(), dir_);
    ASSERT_FALSE(url_.empty());
    std::string error;
    rewards::RewardStore::Config config;
    config.LoadLuckyDrawTable(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json");
    store_ = rewards::RewardStore::Open(url_, config, 16, &error);
    ASSERT_TRUE(store_) << error;
    settings_.accountKey = "test-account-key-0123456789";
    settings_.operatorKey = "test-operator-key";
    settings_.threads = 48;
    settings_.keepAliveSeconds = 1;
    // Small enough for a test to exceed: the malformed-body test sends 5000 bytes to get 413.
    settings_.bodyLimit = 4096;
    server_ = std::make_unique<rewards::RewardServer>(*store_, settings_);
    ASSERT_GT(server_->Bind("127.0.0.1", 0), 0);
    server_->Start();
  }
  void TearDown() override {
    // The server works on *store_, so it is stopped and destroyed before the store. It is still
    // null when SetUp failed early.
    if (server_) server_->Stop();
    server_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }
  // A registered client.
  std::unique_ptr<rewards::RewardClient> NewPlayer() {
    auto c = std::make_unique<rewards::RewardClient>(base());
    auto r = c->Register();
    EXPECT_TRUE(r.ok()) << r.error();
    return c;
  }
  int64_t CashMicros(rewards::RewardClient& c) {
    auto b = c.Balance();
    EXPECT_TRUE(b.ok()) << b.error();
    // -1 stands for a reply without a balance, so it can't be taken for an empty account's 0.
    return b.body.is_object() ? b.body.value("cash_micros", int64_t(-1)) : -1;
  }
  size_t CreditRows(const std::string& user) {
    std::vector<rewards::CreditRow> rows;
    EXPECT_EQ(store_->AllCredits(user, rows), rewards::Status::kOk);
    return rows.size();
  }

  std::string dir_, url_;
  rewards::ServerSettings settings_;
  std::unique_ptr<rewards::RewardStore> store_;
  std::unique_ptr<rewards::RewardServer> server_;
};

}  // namespace servertest
