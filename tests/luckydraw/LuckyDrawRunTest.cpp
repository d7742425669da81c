// The lucky draw in money mode, end to end: the bot plays every game on a fresh save, and each
// prize it was shown must be one credit in the cash-reward ledger, counted once in the store; with
// the service failing every answer, nothing is credited but the plays still count; and a process
// killed between a spin's draw and its result shows and pays that same prize after a restart.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

#include "engine/SqlDb.h"
#include "luckydraw/LuckyDrawBot.h"
#include "luckydraw/SlotMachine.h"
#include "tests/common/LaunchJournal.h"
#include "tests/luckydraw/LDFixture.h"

using namespace ldtest;
using namespace engine;

namespace {

class LuckyDrawRun : public LDTest {
 protected:
  LuckyDrawBotStats Play() {
    LuckyDrawBot* bot = LuckyDrawBot::Start(*eng);
    CompRef<LuckyDrawBot> ref(bot);
    EXPECT_TRUE(eng->RunUntil([&] {
      if (Toast::instance && Toast::instance->currentText() == LDGetRewardPanel::kNoNetworkToast) ++toasts;
      return !ref || ref->stats.finished;
    }, 1500));
    LuckyDrawBotStats s = ref ? ref->stats : LuckyDrawBotStats{};
    EXPECT_FALSE(s.timedOut);
    return s;
  }
  // Grants counted in the store, by row.
  std::map<int, int> StoredGrants() {
    std::map<int, int> out;
    for (int id = 19; id <= 59; ++id) {
      int life = Prefs::GetInt("ld_life_rewardpool_count" + std::to_string(id));
      EXPECT_EQ(Prefs::GetInt("ld_today_rewardpool_count" + std::to_string(id)), life) << "row " << id;
      if (life) out[id] = life;
    }
    return out;
  }
  static std::map<int, int> Tally(const std::vector<int>& rows) {
    std::map<int, int> m;
    for (int r : rows) ++m[r];
    return m;
  }
  int toasts = 0;
};

TEST_F(LuckyDrawRun, EveryPrizeShownIsOneCreditOfItsRow) {
  LuckyDrawBotStats s = Play();
  EXPECT_EQ(s.lhj, 10);
  EXPECT_EQ(s.zzp, 10);
  EXPECT_EQ(s.ggk, int(LuckyDrawCtrl::Instance().ggkRewardList.size()));
  EXPECT_EQ(s.prizes, s.lhj + s.zzp + s.ggk);
  ASSERT_EQ(int(s.prizeRows.size()), s.prizes);
  // The ledger, in order: one paid credit per prize shown, of the row's type and amount.
  auto credits = LuckyCredits();
  ASSERT_EQ(credits.size(), s.prizeRows.size());
  for (size_t i = 0; i < credits.size(); ++i) {
    SCOPED_TRACE("prize " + std::to_string(i));
    const CLDRewardPool* row = JsonDataMgr::Row(s.prizeRows[i]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(credits[i].event, row->m_ID);
    EXPECT_EQ(credits[i].status, "answered");
    EXPECT_EQ(credits[i].kind, row->IsMoney() ? 4 : 5);
    EXPECT_EQ(credits[i].amount, row->IsMoney() ? std::llround(double(row->m_Value) * 1e6) : std::llround(row->m_Value));
  }
  EXPECT_EQ(StoredGrants(), Tally(s.prizeRows));
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(Ledger().Cash()));
  EXPECT_EQ(BrivoSDK::GetCoin(), int(Ledger().Coins()));
  EXPECT_GT(Ledger().Coins(), 0);
  EXPECT_EQ(toasts, 0);
  // The statistics: a play event per play, a video event per paid play (the 3rd, 6th and 9th of
  // each game, and one per renewed card allowance).
  std::map<std::string, int> ops;
  for (const auto& args : Calls("upload103Statistics")) ops[args[1].get<std::string>()] += 1;
  EXPECT_EQ(ops["lhj_play"], 10);
  EXPECT_EQ(ops["lhj_video"], 3);
  EXPECT_EQ(ops["zzp_play"], 10);
  EXPECT_EQ(ops["zzp_video"], 3);
  EXPECT_EQ(ops["ggk_play"], s.ggk);
  EXPECT_EQ(ops["ggk_video"], (s.ggk - 1) / 3);
}

TEST_F(LuckyDrawRun, WithTheServiceDownPlaysCountButNothingIsCredited) {
  eng->settings().Set("brivo.failure_rate", "1");
  LuckyDrawBotStats s = Play();
  EXPECT_EQ(s.lhj, 10);
  EXPECT_EQ(s.zzp, 10);
  EXPECT_GT(s.ggk, 0);
  EXPECT_EQ(s.prizes, s.lhj + s.zzp + s.ggk);
  EXPECT_GT(toasts, 0);
  for (const auto& c : LuckyCredits()) EXPECT_EQ(c.kind, 0) << "event " << c.event;
  EXPECT_EQ(Ledger().Cash(), 0);
  EXPECT_EQ(Ledger().Coins(), 0);
  EXPECT_EQ(StoredGrants(), Tally(s.prizeRows));
  EXPECT_EQ(BrivoSDK::GetCash(), 0.f);
}

// What the store on disk holds at the moment the cash-reward host is told of a prize: a crash
// then must neither show the prize again (the service settles every event it received, also
// after a crash) nor forget the grant.
class AtLaunch : public engine::HostClass {
 public:
  AtLaunch(std::shared_ptr<engine::HostClass> inner, std::string prefsPath)
      : inner_(std::move(inner)), path_(std::move(prefsPath)) {}
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    if (method == "launchEvent" && !args.empty())
      if (auto* event = std::get_if<int32_t>(&args[0])) seen.push_back({*event, Read("lhj_last_reward_id"),
                                                                        Read("ld_life_rewardpool_count" + std::to_string(*event))});
    return inner_->Call(method, args);
  }
  struct Seen {
    int event, pendingOnDisk, grantsOnDisk;
  };
  std::vector<Seen> seen;

 private:
  int Read(const std::string& key) {
    int v = -99;
    if (auto db = engine::SqlDb::Open(path_, "test prefs")) {
      engine::SqlStmt st(db.get(), "SELECT value FROM prefs WHERE key = ?");
      if (st) v = st.Bind(1, key).Row() ? int(st.Int(0)) : -1;
    }
    return v;
  }
  std::shared_ptr<engine::HostClass> inner_;
  std::string path_;
};

TEST_F(LDTest, WhenTheServiceHearsOfAPrizeItIsCountedAndNoLongerPendingOnDisk) {
  eng.reset();
  Reset();
  engine::EngineConfig cfg;
  cfg.backend = backend();
  cfg.saveDir = saveDir;
  eng = std::make_unique<engine::Engine>(cfg);
  eng->settings().Set("brivo.latency_seconds", "0.05");
  std::shared_ptr<AtLaunch> spy;
  RegisterHosts([&](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
    if (name != host::BrivoHost::kClassName) return cls;
    spy = std::make_shared<AtLaunch>(std::move(cls), saveDir + "/prefs.sqlite3");
    return std::shared_ptr<engine::HostClass>(spy);
  });
  scenes::RegisterLuckyDrawScene();
  engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
  eng->RunFrames(1);
  OpenScene(0);
  ASSERT_TRUE(spy);
  for (int play = 0; play < 2; ++play) {
    const int prize = LuckyDrawMenu::sInstance->lhjGamePanel->rewardID;
    const int before = Prefs::GetInt("ld_life_rewardpool_count" + std::to_string(prize));
    ASSERT_TRUE(Click("startGameBtn"));
    ASSERT_TRUE(eng->RunUntil([] { return LDGetRewardPanel::sInstance->IsShown(); }, 8));
    ASSERT_EQ(spy->seen.size(), size_t(play + 1));
    const auto& s = spy->seen.back();
    EXPECT_EQ(s.event, prize);
    EXPECT_EQ(s.pendingOnDisk, -1);
    EXPECT_EQ(s.grantsOnDisk, before + 1);
    ASSERT_TRUE(Click("okBtn"));
  }
}

// ------------------------------------------------------------------------------- killed mid-spin

struct App {
  std::unique_ptr<Engine> e;
  explicit App(const std::string& dir) {
    LDTest::Reset();
    EngineConfig cfg;
    cfg.backend = Backend::None;
    cfg.saveDir = dir;
    cfg.seed = uint64_t(::getpid());
    e = std::make_unique<Engine>(cfg);
    e->settings().Set("brivo.latency_seconds", "0.05");
    e->settings().Set("remote_ids.url", "");
    host::RegisterAll(*e);
    scenes::RegisterLuckyDrawScene();
    GameMain::IsCommonUser = false;
    GameObject::Create("GameMain")->AddComponent<GameMain>();
    e->RunFrames(1);
    // Free spins only: the day's count is topped up between runs.
    Prefs::SetInt("lhj_game_count", 10);
    LuckyDrawMenu::sDeafultPage = 0;
    e->scenes().LoadSceneNow("LuckyDrawScene");
    e->RunFrames(3);
  }
  ~App() {
    Prefs::Save();
    e.reset();
    LDTest::Reset();
  }
  SlotMachine* slot() { return LuckyDrawMenu::sInstance ? LuckyDrawMenu::sInstance->lhjGamePanel.get() : nullptr; }
};

// The child: spins the slot machine at about real speed, journalling each prize as it is drawn
// ("D row", on disk by then) and as it is shown ("S row").
[[noreturn]] void SpinUntilKilled(const std::string& dir, const std::string& journalPath) {
  Log::SetQuiet(true);
  {
    App app(dir);
    testutil::Journal journal(journalPath);
    int drawn = -1;
    bool shown = false;
    for (;;) {
      SlotMachine* sm = app.slot();
      LDGetRewardPanel* panel = LDGetRewardPanel::sInstance;
      if (sm && panel) {
        if (panel->IsShown() && !shown) {
          shown = true;
          journal.Line("S " + std::to_string(panel->shownRewardID));
        }
        if (panel->IsShown()) InputScript::Click(*app.e, "okBtn");
        if (!panel->IsShown() && !sm->IsSpin() && sm->rewardID >= 0) {
          if (sm->rewardID != drawn || shown) {
            drawn = sm->rewardID;
            shown = false;
            journal.Line("D " + std::to_string(drawn));
            InputScript::Click(*app.e, "startGameBtn");
          }
        }
        if (LuckyDrawCtrl::Instance().GetLHJGameCount() < 9) Prefs::SetInt("lhj_game_count", 10);
      }
      app.e->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
}

std::vector<std::pair<char, int>> ReadLines(const std::string& path) {
  std::vector<std::pair<char, int>> out;
  std::ifstream in(path);
  char k;
  int v;
  while (in >> k >> v) out.push_back({k, v});
  return out;
}

TEST(LuckyDrawCrash, KilledBetweenTheDrawAndTheResultTheSamePrizeIsShownAndPaidOnce) {
  const std::string dir = testutil::FreshDir("ld-crash");
  const std::string journalPath = dir + "/journal.txt";
  std::mt19937 rng(20261225);
  const int kKills = 4;
  int checked = 0;
  for (int k = 0; k < kKills; ++k) {
    const size_t before = ReadLines(journalPath).size();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) SpinUntilKilled(dir, journalPath);
    // Wait for a draw of this run, then kill somewhere in the spin that follows (about 2.2 s of
    // reels at this pace).
    auto lines = ReadLines(journalPath);
    for (int wait = 0; wait < 2000; ++wait) {
      lines = ReadLines(journalPath);
      bool drawnNow = false;
      for (size_t i = before; i < lines.size(); ++i) drawnNow = drawnNow || lines[i].first == 'D';
      if (drawnNow) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 900)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
    lines = ReadLines(journalPath);
    ASSERT_GT(lines.size(), before);
    if (lines.back().first != 'D') continue;  // killed after the result: not the case under test
    const int prize = lines.back().second;
    ++checked;

    // Restart: the same prize is pending, and playing it shows and pays it once.
    App app(dir);
    auto& ledger = host::BrivoHost::Current()->service();
    auto paid = [&] {
      int n = 0;
      for (auto& c : ledger.Credits()) n += c.event == prize && c.status == "answered";
      return n;
    };
    const int paidBefore = paid();
    const int countedBefore = Prefs::GetInt("ld_life_rewardpool_count" + std::to_string(prize));
    SlotMachine* sm = app.slot();
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->rewardID, prize) << "kill " << k;
    ASSERT_TRUE(InputScript::Click(*app.e, "startGameBtn"));
    ASSERT_TRUE(app.e->RunUntil([] { return LDGetRewardPanel::sInstance && LDGetRewardPanel::sInstance->IsShown(); }, 8));
    EXPECT_EQ(LDGetRewardPanel::sInstance->shownRewardID, prize);
    app.e->RunUntil([] { return BrivoSDK::Existing() && BrivoSDK::Existing()->PendingEvents() == 0; }, 5);
    EXPECT_EQ(paid(), paidBefore + 1);
    EXPECT_EQ(Prefs::GetInt("ld_life_rewardpool_count" + std::to_string(prize)), countedBefore + 1);
    InputScript::Click(*app.e, "okBtn");
    app.e->RunFrames(3);
  }
  EXPECT_GT(checked, 0) << "no kill landed between a draw and its result";
  std::cout << "[ mid-spin kills checked ] " << checked << " of " << kKills << std::endl;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
