#pragma once
// A headless engine for one test: fixed 60 Hz step, no pixels, a fresh save directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "tests/common/Loopback.h"

namespace testutil {

// Steps the engine at wall-clock pace, napping `nap` between frames, until `pred` holds or
// `seconds` of real time have passed: for what runs on real time beside the frames (a local
// server, worker threads). Returns whether `pred` holds.
inline bool StepUntilWall(engine::Engine& e, const std::function<bool()>& pred, double seconds,
                          std::chrono::microseconds nap) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!pred() && std::chrono::steady_clock::now() < end) {
    e.Step();
    std::this_thread::sleep_for(nap);
  }
  return pred();
}

// The folders FreshDir made, removed when the test program ends (KNIFE_KEEP_SCRATCH=1 keeps them
// to look at). Tests that restart an engine on the same folder keep using it until then.
struct FreshDirs {
  std::vector<std::filesystem::path> made;
  pid_t owner = ::getpid();  // a forked child that exits leaves its parent's folders alone
  ~FreshDirs() {
    if (::getpid() != owner) return;
    const char* keep = std::getenv("KNIFE_KEEP_SCRATCH");
    if (keep && *keep && std::string(keep) != "0") return;
    std::error_code ec;
    for (auto& d : made) std::filesystem::remove_all(d, ec);
  }
};

// A port on 127.0.0.1 free right now (0 if none could be had), for a test that needs the same
// port over two launches.
using loopback::FreePort;

inline std::string FreshDir(const std::string& tag) {
  static FreshDirs dirs;
  auto base = std::filesystem::temp_directory_path() /
              ("knife-test-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  dirs.made.push_back(base);
  return base.string();
}

// A fresh directory with one file name in it, and the log captured, for tests of stored files.
class StoredFileTest : public ::testing::Test {
 protected:
  StoredFileTest(std::string tag, std::string fileName) : tag_(std::move(tag)), fileName_(std::move(fileName)) {}
  void SetUp() override {
    dir = FreshDir(tag_);
    file = dir + "/" + fileName_;
    engine::Log::SetCapture(true);
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    engine::Log::SetCapture(false);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, file;

 private:
  std::string tag_, fileName_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EngineConfig cfg;
    cfg.backend = backend();
    cfg.seed = 42;
    cfg.saveDir = FreshDir("save");
    saveDir = cfg.saveDir;
    eng = std::make_unique<engine::Engine>(cfg);
  }
  void TearDown() override {
    eng.reset();
    std::error_code ec;
    std::filesystem::remove_all(saveDir, ec);
  }
  virtual engine::Backend backend() const { return engine::Backend::None; }
  std::unique_ptr<engine::Engine> eng;
  std::string saveDir;
};

}  // namespace testutil
