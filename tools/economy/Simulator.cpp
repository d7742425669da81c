/*
 * Plays model players through the game's own reward code, day by day, and turns the resulting rows
 * into a summary and a CSV. LoadModels supplies checked models, ModelOf gives each player one, and
 * Run shares the players out among worker processes that call RunPlayer. Inside a PlayerRun, play
 * only launches reward events; the money reaches the current DayRow through the client's event
 * observer, so launches must be settled before a day's balance is read. Game state, clock and
 * observer are process-wide, so a process runs one player at a time. Summarize expects each
 * player's rows in day order, which Run provides.
 */
#include "tools/economy/Simulator.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/LevelData.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "host/BrivoHost.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"

namespace economy {

namespace fs = std::filesystem;
using json = nlohmann::json;

// ---------------------------------------------------------------- models

// What a model may ask for: beyond these a day or a game never ends in any sensible time.
constexpr int kMaxSessionsADay = 100;
constexpr int kMaxStagesAGame = 1000;
// A share is a relative weight, not a fraction, so it may be far above 1: ModelOf divides by the
// sum of all shares.
constexpr double kMaxShare = 1e6;

// Reads every model into a local vector and moves it to `out` at the very end, so a failure leaves
// the caller's list as it was and sets `error`.
bool ParseModels(const std::string& text, std::vector<PlayerModel>* out, std::string* error) {
  std::string why;
  // A failed parse is turned into a discarded JSON value, so one check below covers it and `why`
  // carries the parser's reason.
  json j = engine::Resources::ParseJson(text, "models file", engine::Resources::kMaxJsonDepth, &why).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (j.is_discarded()) {
    *error = "not JSON (" + why + ")";
    return false;
  }
  if (!j.is_object() || !j.contains("models") || !j["models"].is_array()) {
    *error = "not a models file (an object with an array \"models\")";
    return false;
  }
  std::vector<PlayerModel> models;
  for (const auto& m : j["models"]) {
    PlayerModel p;
    try {
      p.name = m.at("name").get<std::string>();
      // The one optional field: a model without a share weighs 1. The others are read with at(),
      // which throws when the key is missing and lands in the catch below.
      p.share = m.value("share", 1.0);
      // Reads a two-element array [low, high]. A missing element throws like a missing key, while
      // order and limits are checked later, once the model has a name to report.
      auto range = [&](const char* key, int* lo, int* hi) {
        const auto& r = m.at(key);
        *lo = r.at(0).get<int>();
        *hi = r.at(1).get<int>();
      };
      range("sessions_a_day", &p.sessionsMin, &p.sessionsMax);
      range("stages_a_game", &p.stagesMin, &p.stagesMax);
      p.pieceHit = m.at("piece_hit").get<double>();
      p.stageLoss = m.at("stage_loss").get<double>();
      p.adRate = m.at("rewarded_ads").get<double>();
      p.luckyDraw = m.at("lucky_draw").get<double>();
      p.dailyClaim = m.at("daily_claim").get<double>();
      p.firstReward = m.at("first_reward").get<double>();
      p.quitChance = m.at("quit_chance").get<double>();
    } catch (const std::exception&) {
      *error = "model " + std::to_string(models.size() + 1) + ": a field is missing or of the wrong type";
      return false;
    }
    // Each fault named by itself: the model, the field and what it may be.
    const std::string who = "model " + std::to_string(models.size() + 1) + (p.name.empty() ? "" : " '" + p.name + "'");
    // Returns false so that a check can set the message and leave in a single `return bad(...)`.
    auto bad = [&](const std::string& what) {
      *error = who + ": " + what;
      return false;
    };
    if (p.name.empty()) return bad("the name is empty");
    // WriteCsv prints the name without quoting, so any of these characters would break the row
    // apart.
    if (p.name.find_first_of(",\"\n") != std::string::npos) return bad("the name may not hold a comma, a quote or a line break");
    if (!std::isfinite(p.share) || p.share < 0 || p.share > kMaxShare)
      return bad("share must be a number from 0 to " + std::to_string(int(kMaxShare)));
    // Rejects a pair that is out of bounds or reversed. With bounds 1..1000, [5, 3] fails because
    // high is below low, and [0, 3] fails because low is under 1.
    auto range = [&](const char* key, int lo, int hi, int min, int max) {
      if (lo < min || hi > max || hi < lo)
        return bad(std::string(key) + " [" + std::to_string(lo) + ", " + std::to_string(hi) + "] must be [low, high] within " +
                   std::to_string(min) + ".." + std::to_string(max));
      return true;
    };
    // Zero sessions is allowed, which gives a day without play; a game, by contrast, needs at
    // least one stage.
    if (!range("sessions_a_day", p.sessionsMin, p.sessionsMax, 0, kMaxSessionsADay)) return false;
    if (!range("stages_a_game", p.stagesMin, p.stagesMax, 1, kMaxStagesAGame)) return false;
    const std::pair<const char*, double> chances[] = {
        {"piece_hit", p.pieceHit},     {"stage_loss", p.stageLoss},     {"rewarded_ads", p.adRate},
        {"lucky_draw", p.luckyDraw},   {"daily_claim", p.dailyClaim},   {"first_reward", p.firstReward},
        {"quit_chance", p.quitChance},
    };
    // Written as a negated "inside the range" test so that NaN, which fails both comparisons, is
    // rejected too.
    for (const auto& [key, v] : chances)
      if (!(v >= 0 && v <= 1)) return bad(std::string(key) + " is a chance and must be from 0 to 1");
    models.push_back(p);
  }
  if (models.empty()) {
    *error = "the models file has no models";
    return false;
  }
  *out = std::move(models);
  return true;
}

// Reads the whole file and hands it to ParseModels, putting the path in front of any parse error
// so the message tells which file is at fault.
bool LoadModels(const std::string& path, std::vector<PlayerModel>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (!ParseModels(ss.str(), out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Picks a player's model from the player number alone, with no random draw, so the mix is the same
// for every seed. `onlyModel`, when not negative, overrides the shares and must be a valid index.
int ModelOf(const Options& o, int player) {
  if (o.onlyModel >= 0) return o.onlyModel;
  double total = 0;
  for (const auto& m : o.models) total += m.share;
  // With all shares zero there is nothing to divide by, so everyone gets the first model.
  if (!(total > 0)) return 0;
  // Players spread evenly over the shares: exact proportions, whatever the number of players.
  double at = (player + 0.5) / std::max(1, o.players) * total, sum = 0;
  // Walks the running sum of shares until it passes the player's point. With shares 3 and 1 and
  // four players the points are 0.5, 1.5, 2.5 and 3.5, so players 0 to 2 get model 0 and player 3
  // gets model 1.
  for (size_t i = 0; i < o.models.size(); ++i) {
    sum += o.models[i].share;
    if (at < sum) return int(i);
  }
  // Reached if rounding leaves the point at or past the final sum.
  return int(o.models.size()) - 1;
}

// Sorts an event id into the pay column it belongs to: 62 is Stage, 18 is First, 70 is Daily. Any
// id outside the listed ranges falls to Lucky, so a new id for another source has to be added here
// or its money is booked as lucky draw.
Source SourceOf(int event) {
  if ((event >= 1 && event <= 7) || (event >= 61 && event <= 64)) return Source::Stage;
  if (event == 18) return Source::First;
  if ((event >= 8 && event <= 17) || (event >= 65 && event <= 74)) return Source::Daily;
  return Source::Lucky;
}

// ---------------------------------------------------------------- one player

namespace {

// Scrambles run seed and player number into one engine seed, so that neighbouring players do not
// get neighbouring seeds. The multiplication binds tighter than the xor.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t x = a * 0x9e3779b97f4a7c15ull ^ (b + 0x632be59bd9b4e019ull);
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  return x | 1;  // never 0: an engine seeded with 0 would read the clock
}

// The clocks a player's day rules and the service read: moved by the simulation only.
struct SimClock {
  engine::DateTime device = engine::DateTime::FromCivil(2025, 1, 6, 9, 0, 0);
  double mono = 1000;
  int64_t serviceMs = 1'736'150'400'000;  // the same moment, UTC
  // Moves the three clocks by the same amount; moving one alone would make the day rules and the
  // service disagree about the time.
  void Pass(double s) {
    device = device.AddSeconds(s);
    mono += s;
    serviceMs += int64_t(std::llround(s * 1000));
  }
};

// One player's life from first launch to last day, built for a single Run call.
class PlayerRun {
 public:
  // m_ is bound using type_, and members are set up in declaration order, so type_ must stay
  // declared before m_. Both o_ and m_ refer to the caller's Options, which must outlive this
  // object.
  PlayerRun(const Options& o, int player) : o_(o), player_(player), type_(ModelOf(o, player)), m_(o.models[size_t(type_)]) {}

  // Appends exactly `days` rows, including rows for days after the player has quit, which stay
  // inactive but still carry the balance.
  void Run(std::vector<DayRow>* rows) {
    engine::EngineConfig cfg;
    cfg.backend = engine::Backend::None;
    // The seed depends on the run seed and the player number, not on the worker, so the number of
    // jobs does not change it.
    cfg.seed = Mix(o_.seed, uint64_t(player_));
    cfg.memoryStore = true;
    cfg.saveDir = o_.scratch;
    engine::Engine eng(cfg);
    eng_ = &eng;
    eng.settings().Set("brivo.latency_seconds", "0");
    eng.settings().Set("brivo.ledger_file", ":memory:");
    // The lambdas read clock_ at each call, so a later Pass is seen at once by code that asks this
    // clock.
    engine::SafeClock::Sources src;
    src.device = [this] { return clock_.device; };
    src.monotonic = [this] { return clock_.mono; };
    src.bootId = [] { return std::string("economy"); };
    engine::SafeClock::SetGlobal(std::make_shared<engine::SafeClock>("", src));
    eng.host().Register(host::BrivoHost::kClassName,
                        std::make_shared<host::BrivoHost>(eng, [this] { return clock_.serviceMs; }));
    // From here each answer is reported to OnAnswer, whichever part of the play launched the
    // event.
    BrivoSDK::s_EventObserver = [this](int32_t event, bool ok, const CustomEventResult& r) { OnAnswer(event, ok, r); };

    // The game starts as on a phone: tables, daily state, the lucky draw's state, then the
    // cash-reward client. (What the previous player left process-wide went as this engine started.)
    DataMgr::Init();
    PropCtrl::InitData();
    LDDataCtrl::InitData();
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    // Lets the client finish its first update before day 1 starts, giving up at the limit.
    eng.RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 2);
    levels_ = LevelData::Default();

    bool quit = false;
    for (int day = 1; day <= o_.days; ++day) {
      DayRow row;
      row.player = player_;
      row.type = type_;
      row.day = day;
      // OnAnswer writes through this pointer, so it is set before play begins and cleared after
      // the row has been copied out.
      row_ = &row;
      if (!quit) PlayDay(day);
      // PlayDay settles after its launches, so this balance includes the day's prizes.
      row.balance = BalanceUS();
      rows->push_back(row);
      row_ = nullptr;
      // One of these two lines applies on a given day, so a player still in the game gets a single
      // quit draw a day. It comes after the day's play and takes effect from the next day.
      if (!quit && day > 1 && Chance(m_.quitChance)) quit = true;
      if (!quit && day == 1 && Chance(m_.quitChance)) quit = true;
      // Time already spent is taken off, so the next day starts 24 hours after this one did, give
      // or take an hour. After two hours of play the clock moves 22 hours plus or minus one.
      clock_.Pass(24 * 3600.0 - dayElapsed_ + Uniform(-3600, 3600));  // the next day's first game
      dayElapsed_ = 0;
    }
    // The observer and the global clock hold lambdas that capture this object, so both are dropped
    // before it goes away.
    BrivoSDK::s_EventObserver = {};
    engine::SafeClock::SetGlobal(nullptr);
    eng_ = nullptr;
  }

 private:
  // A chance of 0 uses no random number. Changing a rate from 0 to something else therefore shifts
  // every later draw of that player.
  bool Chance(double p) { return p > 0 && eng_->random().value() < p; }
  double Uniform(double a, double b) { return a + (b - a) * double(eng_->random().value()); }
  // Inclusive; ranges are checked when the models are read, so hi + 1 cannot overflow.
  int Between(int lo, int hi) { return eng_->random().Range(lo, hi + 1); }
  // Time spent inside a day goes through here rather than straight to clock_, so that dayElapsed_
  // stays right for the jump to the next day.
  void Pass(double s) {
    clock_.Pass(s);
    dayElapsed_ += s;
  }

  // The service holds local currency; dividing by the country's dollar rate gives dollars. Without
  // a host the balance is 0.
  double BalanceUS() {
    host::BrivoHost* h = host::BrivoHost::Current();
    return h ? h->service().Cash() / h->service().country().dollarRate : 0.0;
  }

  // Every answer the client gets, by what paid it.
  void OnAnswer(int event, bool ok, const CustomEventResult& r) {
    // Answers arriving outside a day, such as during start-up, belong to no row.
    if (!row_) return;
    const Source src = SourceOf(event);
    // Events are counted before the success test below, so failed and non-cash answers are in the
    // counts but add nothing to the pay.
    if (src == Source::Stage) {
      ++row_->stageEvents;
      row_->events62 += event == 62;
      row_->events63 += event == 63;
    }
    if (src == Source::Lucky) ++row_->luckyEvents;
    if (!ok || r.Reward.RewardType != RewardInCustomEvent::RewardTypeCash) return;
    // The reward text is an amount in local money. It is divided by the game's rate to get
    // dollars, with a tiny floor on the divisor in case the rate is 0.
    double us = std::atof(r.Reward.RewardContent.c_str()) / std::max(1e-9, double(RewardCtrl::GetMoneyK2()));
    switch (src) {
      case Source::Stage: row_->stagePay += us; break;
      case Source::Daily: row_->dailyPay += us; break;
      case Source::First: row_->firstPay += us; break;
      case Source::Lucky: row_->luckyPay += us; break;
    }
  }

  // Until every launched event is answered and the balance refreshes they asked for are back.
  void Settle() {
    eng_->RunUntil([] { return !BrivoSDK::Existing() || BrivoSDK::Existing()->PendingEvents() == 0; }, 10);
    eng_->Step();
    eng_->Step();
  }

  // Runs in the order a real day has: day refresh, first reward, sessions with a daily claim after
  // each game, then the lucky draw. Later parts depend on earlier ones, since the daily claim
  // looks at how far the games got.
  void PlayDay(int day) {
    // Set even if no session follows, so a day with zero sessions counts as played and pulls the
    // mean pay down.
    row_->active = true;
    // Opening the game runs the day refreshes, as the bootstrap's minute check does.
    PropCtrl::CheckRefreshDay();
    LDDataCtrl::CheckRefreshDay();
    if (day == 1 && Chance(m_.firstReward)) FirstReward();
    const int sessions = Between(m_.sessionsMin, m_.sessionsMax);
    for (int s = 0; s < sessions; ++s) {
      if (s > 0) {
        Pass(Uniform(1800, 3 * 3600));
        // The pause of half an hour to three hours may have crossed midnight, so the day rules are
        // checked again before the next game.
        PropCtrl::CheckRefreshDay();
        LDDataCtrl::CheckRefreshDay();
      }
      ++row_->sessions;
      // A game is a launch of the app: the client knows nothing of this run's service yet, asks,
      // and the first stage is built before the answer is back (a stage of type 3).
      if (BrivoSDK* sdk = BrivoSDK::Existing()) {
        sdk->bUpdateSuccess = false;
        sdk->UpdateUserInfo(nullptr);
      }
      PlayGame();
      // PlayGame can return early on a loss, with the client's refresh still open; the claim below
      // should start from settled state.
      Settle();
      if (Chance(m_.dailyClaim)) ClaimDaily();
    }
    if (sessions > 0 && Chance(m_.luckyDraw)) LuckyDraw();
  }

  // The lucky draw, as a player plays it: every free play of the slot machine and the wheel, the
  // ad plays when the player watches ads, and the scratch cards (more with an ad).
  void LuckyDraw() {
    LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
    // True when the player agrees to an ad, which is drawn anew each time and costs 30 seconds.
    auto watchAd = [this] {
      if (!Chance(m_.adRate)) return false;
      ++row_->ads;
      Pass(30);
      return true;
    };
    for (int game = 0; game < 2; ++game) {
      const bool slots = game == 0;
      for (;;) {
        const int rest = slots ? ctrl.GetLHJGameCount() : ctrl.GetZZPGameCount();
        if (rest <= 0) break;
        // The ad is offered only when this play needs one, because && stops at the first false. A
        // refusal ends this machine for the day, but the next one is still tried.
        if ((slots ? ctrl.IsLHJWatchAd(rest) : ctrl.IsZZPWatchAd(rest)) && !watchAd()) break;
        // The prize is read before the play is used up and the stored id cleared; after that it
        // could no longer be known which prize to pay.
        const int id = slots ? ctrl.GetLHJRewardID() : ctrl.GetZZPRewardID();
        if (id < 0) break;  // nothing left to draw today
        if (slots) {
          ctrl.UseLHJGameCount();
          ctrl.ClearLHJRewardID();
        } else {
          ctrl.UseZZPGameCount();
          ctrl.ClearZZPRewardID();
        }
        Prize(id);
        Pass(8);
      }
    }
    for (int k = 0; k < int(ctrl.ggkRewardList.size()); ++k) {
      const int id = ctrl.ggkRewardList[size_t(k)];
      // Skips empty places and cards scratched earlier, so they use up neither the allowance nor
      // an ad.
      if (id < 0 || ctrl.IsUsedGGKCard(k)) continue;
      // Once the allowance is spent, an ad resets the count and opens another batch. A refusal
      // leaves all remaining cards unscratched.
      if (ctrl.GetGGKTodayUseCount() >= LuckyDrawCtrl::kGGKAllowance) {
        if (!watchAd()) break;
        ctrl.ResetGGKTodayUseCount();
      }
      ctrl.AddTodayUseCount();
      ctrl.UsedGGKCard(k);
      Prize(id);
      Pass(8);
    }
    Settle();
  }

  // A prize shown: counted against its row's limits, its event run, the balance refreshed.
  void Prize(int id) {
    LDDataCtrl::GetRewardID(id);
    // Launches without waiting: LuckyDraw settles once after all prizes. The callback looks the
    // client up again instead of keeping the pointer, and does nothing if there is none.
    if (BrivoSDK* sdk = BrivoSDK::Instance())
      sdk->LaunchEvent(id, [](bool, const CustomEventResult&) {
        if (BrivoSDK* s = BrivoSDK::Existing()) s->UpdateUserInfo(nullptr);
      });
  }

  // Launches event 18 five times together and settles once. The flag is stored only if the balance
  // then stands at 9.8 dollars or more.
  void FirstReward() {
    BrivoSDK* sdk = BrivoSDK::Instance();
    for (int i = 0; i < 5; ++i)
      sdk->LaunchEvent(18, [](bool, const CustomEventResult&) {
        if (BrivoSDK* s = BrivoSDK::Existing()) s->UpdateUserInfo(nullptr);
      });
    Settle();
    if (RewardCtrl::GetMyMoneyUS() >= 9.8f) engine::PlayerPrefs::SetInt("first_reward", 1);
  }

  // One game from stage 1: stages until the player stops or loses without a continue.
  void PlayGame() {
    // A fixed stage count replaces the model's range and also skips its random draw.
    const int target = o_.fixedStages > 0 ? o_.fixedStages : Between(m_.stagesMin, m_.stagesMax);
    int continues = 5;  // the continue offers of a game
    for (int n = 1; n <= target; ++n) {
      Pass(Uniform(15, 40));  // a stage's play
      // The target of stage n, as the game builds it.
      int rewardType = 4;
      // Past stage 50 there is no lookup and the type stays 4.
      if (n <= 50) RewardCtrl::GetLevelReward(n, rewardType);
      const auto& list = levels_->circleTemplates;
      if (list.empty()) return;
      // Stages beyond the last template reuse it, so a high stage number cannot run off the list.
      int tpl = std::min(LevelRules::TemplateIndex(n), int(list.size()) - 1);
      const auto& layouts = list[size_t(tpl)].RandomLevels;
      int pieces = 0;
      if (!layouts.empty()) {
        // The previous layout index goes back in and is kept in a member, so the choice carries
        // over between stages and games rather than starting afresh.
        layoutIndex_ = LevelRules::ChooseLevelIndex(n, rewardType, false, int(layouts.size()), layoutIndex_, type2Draw_);
        const LevelVariation& lv = layouts[size_t(layoutIndex_)];
        // Pieces come all or none: either the layout's full set appears or the stage has no
        // pieces.
        if (eng_->random().value() < lv.applePosibility) pieces = int(lv.AppleAngles.size());
      }
      // Money types are fixed for all pieces before it is known how many are hit, then passed on
      // along with the hit count.
      std::vector<int> types = RewardCtrl::GetStageMoneyTypes(n, rewardType, pieces);
      int hits = 0;
      for (int k = 0; k < pieces; ++k) hits += Chance(m_.pieceHit);
      if (Chance(m_.stageLoss)) {
        // Checked in this order so that no ad chance is drawn once the five continues are gone; a
        // sixth loss in a game ends it. After a continue the stage counts as won, with the hits
        // already drawn.
        if (continues > 0 && Chance(m_.adRate)) {
          --continues;
          ++row_->ads;
          PropCtrl::AddPlayAdCounts();
          Pass(30);  // the ad
        } else {
          return;  // game over: a lost stage pays nothing
        }
      }
      // Lost stages have returned above, so stages, pieces and hits cover won stages alone.
      ++row_->stages;
      row_->pieces += pieces;
      row_->hits += hits;
      // The last knife sticks: the pieces hit are paid.
      if (hits > 0) RewardCtrl::LaunchStageMoney(types, hits);
      // The answers (and, after a launch, the client's first refresh) are back before the next
      // stage is built.
      if (hits > 0 || !BrivoSDK::IsUpdateSuccess()) Settle();
      // MaxLevel is a lifetime best: a shorter later game must not lower it.
      if (engine::PlayerPrefs::GetInt("MaxLevel", 0) < n) engine::PlayerPrefs::SetInt("MaxLevel", n);
      PropCtrl::AddTodayWinCount();
      PropCtrl::UpdateTodayMaxLevel(n);
    }
  }

  // The daily reward panel opened after a game: every lit cell is claimed, each paying the event
  // its cell showed.
  void ClaimDaily() {
    // Takes a snapshot of today's best stage, and the cells below are judged against that copy.
    PropCtrl::s_LastMaxLevelToday = PropCtrl::s_MaxLevelToday;
    const int tier = DailyRewardCtrl::GetRewardType();
    if (tier == 0) return;
    // The tier selects both the starting row and, further down, which reward column is paid. The
    // ids then run for kCells rows without a gap.
    const int first = tier == 1 ? 1 : 2;
    BrivoSDK* sdk = BrivoSDK::Instance();
    bool any = false;
    for (int id = first; id < first + DailyRewardCtrl::kCells; ++id) {
      const CDailyReward* row = DataMgr::GetDailyReward(id);
      if (!row || row->m_Level <= 0 || row->m_Level > PropCtrl::s_LastMaxLevelToday) continue;
      auto& claimed = PropCtrl::s_TodayRewardList;
      // Claims are remembered by level, so a second game on the same day pays just the cells newly
      // reached.
      if (std::find(claimed.begin(), claimed.end(), row->m_Level) != claimed.end()) continue;
      const int event = tier == 1 ? row->m_RewardType : row->m_SecondRewardType;
      if (event < 1) continue;
      // The claim is recorded before the event is launched, so a failed answer does not reopen the
      // cell.
      claimed.push_back(row->m_Level);
      PropCtrl::UpdateRewardList();
      sdk->LaunchEvent(event, [](bool ok, const CustomEventResult&) {
        if (ok)
          if (BrivoSDK* s = BrivoSDK::Existing()) s->UpdateUserInfo(nullptr);
      });
      any = true;
    }
    if (any) Settle();
  }

  const Options& o_;
  int player_, type_;
  const PlayerModel& m_;
  // Points at a local of Run and is valid only while Run is executing; the helpers that use it
  // must not be called outside it.
  engine::Engine* eng_ = nullptr;
  SimClock clock_;
  double dayElapsed_ = 0;
  DayRow* row_ = nullptr;
  std::shared_ptr<const LevelData> levels_;
  int layoutIndex_ = 0, type2Draw_ = 0;
};

}  // namespace

// Adds to `rows` without clearing it, so RunRange can gather many players in one vector.
void RunPlayer(const Options& o, int player, std::vector<DayRow>* rows) { PlayerRun(o, player).Run(rows); }

// ---------------------------------------------------------------- all players

namespace {

// Deals players out in turn: with 10 players and 3 workers, worker 0 takes 0, 3, 6 and 9. Numbers
// rather than blocks are shared, which also spreads the models evenly, as ModelOf gives neighbours
// the same one.
bool RunRange(const Options& o, int worker, int workers, std::vector<DayRow>* rows) {
  for (int p = worker; p < o.players; p += workers) RunPlayer(o, p, rows);
  return true;
}

}  // namespace

// What an interrupted run must undo, readable from a signal handler: the workers to stop and the
// scratch files and directory to remove, as fixed buffers (only async-signal-safe calls there).
namespace interrupt {
// Size of the pid table below; Run clamps its job count to this, so the table cannot overflow.
constexpr int kMaxWorkers = 1024;
constexpr size_t kPathMax = 4096;
// Set last in Arm and cleared first in Disarm, so the handler never works from half-filled fields.
volatile sig_atomic_t armed = 0;
// A forked child inherits the handlers until it resets them; comparing pids keeps it from killing
// its siblings and deleting the parent's files.
pid_t owner = 0;
pid_t workers[kMaxWorkers];
volatile sig_atomic_t workerCount = 0;
char scratch[kPathMax];
int jobs = 0;
struct sigaction previous[3];
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Undoes the run, then restores the default action and raises the signal again, so the process
// ends as killed by that signal and its caller can tell.
void OnSignal(int sig) {
  if (armed && ::getpid() == owner) {
    for (int i = 0; i < workerCount; ++i) ::kill(workers[i], SIGKILL);
    // Each worker is reaped before the files go, so none can still be writing when the directory
    // is removed.
    for (int i = 0; i < workerCount; ++i) ::waitpid(workers[i], nullptr, 0);
    // worker-<n>.rows, built by hand: no formatting functions are safe here.
    for (int w = 0; w < jobs; ++w) {
      // The 32 extra bytes cover the longest tail: 8 for "/worker-", up to 10 digits, 5 for
      // ".rows" and the closing zero make 24.
      char path[kPathMax + 32];
      size_t n = 0;
      for (const char* c = scratch; *c && n < kPathMax; ++c) path[n++] = *c;
      for (const char* c = "/worker-"; *c; ++c) path[n++] = *c;
      char digits[12];
      int d = 0, v = w;
      // Digits come out last first and are copied back in reverse: 120 is stored as 0, 2, 1. The
      // do-while makes worker 0 yield "0" rather than nothing.
      do { digits[d++] = char('0' + v % 10); v /= 10; } while (v);
      while (d) path[n++] = digits[--d];
      for (const char* c = ".rows"; *c; ++c) path[n++] = *c;
      path[n] = 0;
      ::unlink(path);
    }
    ::rmdir(scratch);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void Arm(const std::string& dir, int jobCount) {
  // A path that does not fit leaves the handlers uninstalled; the run goes on, just without
  // clean-up on a signal.
  if (dir.size() >= kPathMax) return;
  std::copy(dir.begin(), dir.end(), scratch);
  scratch[dir.size()] = 0;
  jobs = jobCount;
  workerCount = 0;
  owner = ::getpid();
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &sa, &previous[i]);
  armed = 1;
}

void Disarm() {
  // Without a matching Arm, `previous` holds no saved handlers, so restoring from it would be
  // wrong.
  if (!armed) return;
  armed = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
}
}  // namespace interrupt

// Fills `rows` with every player's days, ordered by player and then day. The contents count only
// when it returns true, as a failure while collecting can leave part of them.
bool Run(const Options& opt, std::vector<DayRow>* rows, std::string* error) {
  // Works on a copy because the scratch directory may be filled in below.
  Options o = opt;
  if (o.models.empty()) {
    *error = "no player models";
    return false;
  }
  // Stays empty when the caller named a scratch directory, so only a directory created here is
  // ever deleted, both at the end and on a signal.
  std::string made;
  if (o.scratch.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "knife-economy-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) {
      *error = "cannot make a scratch directory";
      return false;
    }
    o.scratch = made = tmpl;
  }
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  } cleanup{made};

  rows->clear();
  const int jobs = std::clamp(o.jobs, 1, std::min(std::max(1, o.players), interrupt::kMaxWorkers));
  if (!made.empty()) interrupt::Arm(made, jobs);
  // Declared after `cleanup` and so destroyed before it: the old signal handlers are back before
  // the directory is removed.
  struct Disarm {
    ~Disarm() { interrupt::Disarm(); }
  } disarm;
  // A single job runs in this process without files, and its rows are already in player and day
  // order.
  if (jobs == 1) return RunRange(o, 0, 1, rows);

  // Worker processes: each has its own game state (the game's state is per process, as on a
  // phone) and hands its rows back in a file.
  std::vector<pid_t> pids;
  for (int w = 0; w < jobs; ++w) {
    // Empties the output buffers before the fork, so the child does not start with a copy of
    // unwritten text.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      *error = "cannot start a worker process";
      for (pid_t p : pids) waitpid(p, nullptr, 0);
      return false;
    }
    if (pid == 0) {
      // A worker stopped by a signal just ends: its parent removes what the run wrote.
      for (int sig : interrupt::kSignals) ::signal(sig, SIG_DFL);
      std::vector<DayRow> mine;
      RunRange(o, w, jobs, &mine);
      std::string path = o.scratch + "/worker-" + std::to_string(w) + ".rows";
      std::FILE* f = std::fopen(path.c_str(), "wb");
      bool ok = f && std::fwrite(mine.data(), sizeof(DayRow), mine.size(), f) == mine.size();
      if (f && std::fclose(f) != 0) ok = false;
      // _exit skips destructors, which matters here: the child's copy of `cleanup` would otherwise
      // delete the directory the other workers are writing to. Buffered output is not flushed
      // either, hence the fclose before it.
      _exit(ok ? 0 : 3);
    }
    pids.push_back(pid);
    // The pid is stored before the count goes up, so a signal between the two lines never makes
    // the handler read an unfilled slot.
    interrupt::workers[interrupt::workerCount] = pid;
    interrupt::workerCount = interrupt::workerCount + 1;
  }
  bool ok = true;
  // Waits for all workers even after one has failed, so none is left running when the directory is
  // removed.
  for (pid_t p : pids) {
    int status = 0;
    if (waitpid(p, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  if (!ok) {
    *error = "a worker process failed";
    return false;
  }
  for (int w = 0; w < jobs; ++w) {
    std::string path = o.scratch + "/worker-" + std::to_string(w) + ".rows";
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // Rows travel as raw bytes, so a whole file is an exact multiple of the row size. DayRow must
    // therefore stay free of pointers and strings; that is why it carries a model index and not a
    // name.
    if (ec || size % sizeof(DayRow) != 0) {
      *error = "a worker's results are damaged";
      return false;
    }
    std::vector<DayRow> part(size / sizeof(DayRow));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bool read = f && std::fread(part.data(), sizeof(DayRow), part.size(), f) == part.size();
    if (f) std::fclose(f);
    if (!read) {
      *error = "a worker's results cannot be read";
      return false;
    }
    rows->insert(rows->end(), part.begin(), part.end());
  }
  // Files arrive worker by worker, for instance players 0, 3, 6 and then 1, 4, 7, so the order has
  // to be restored.
  std::sort(rows->begin(), rows->end(),
            [](const DayRow& a, const DayRow& b) { return a.player != b.player ? a.player < b.player : a.day < b.day; });
  return true;
}

// ---------------------------------------------------------------- results

namespace {

// Interpolates between the two nearest sorted values, and gives 0 for an empty list. For 1, 2, 3,
// 4 and q 0.9 the position is 2.7, so the result is 3 + 0.7 × 1 = 3.7. The vector is taken by
// value because it is sorted here.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double pos = q * double(v.size() - 1);
  size_t lo = size_t(pos);
  size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

}  // namespace

Summary Summarize(const Options& o, const std::vector<DayRow>& rows) {
  Summary s;
  s.players = o.players;
  s.days = o.days;
  s.playerDays = (long long)rows.size();
  std::vector<double> pays;
  for (const auto& m : o.models) s.types.push_back({m.name});
  // The day fields use 0 for "not reached", which works because days start at 1.
  struct PlayerTrack { int type = 0; int d10 = 0, d15 = 0, dCeil = 0; double last = 0; bool seen = false; };
  std::map<int, PlayerTrack> players;
  std::vector<std::vector<double>> d10(o.models.size()), d15(o.models.size()), dCeil(o.models.size());
  for (const DayRow& r : rows) {
    // Pay statistics cover played days only, whereas sums and balances below take in all rows.
    if (r.active) {
      ++s.activeDays;
      pays.push_back(r.pay());
    }
    s.stage += r.stagePay;
    s.daily += r.dailyPay;
    s.first += r.firstPay;
    s.lucky += r.luckyPay;
    s.stageEvents += r.stageEvents;
    s.events62 += r.events62;
    s.events63 += r.events63;
    s.maxBalance = std::max(s.maxBalance, r.balance);
    PlayerTrack& p = players[r.player];
    p.type = r.type;
    p.seen = true;
    // Overwritten by each row, so it ends as the final balance only if a player's rows come in day
    // order; the first-day marks below rely on the same order.
    p.last = r.balance;
    // The small tolerance keeps a balance that is 10 but for rounding from being missed.
    if (!p.d10 && r.balance >= 10 - 1e-9) p.d10 = r.day;
    if (!p.d15 && r.balance >= 15 - 1e-9) p.d15 = r.day;
    if (!p.dCeil && r.balance >= kCeiling - 1e-6) p.dCeil = r.day;
    // The cast turns a negative type into a huge number, so one comparison catches both ends.
    if (size_t(r.type) < s.types.size()) {
      auto& t = s.types[size_t(r.type)];
      // Needs a real increase, so a balance that merely stays level keeps the day it was first
      // reached.
      if (r.balance > t.maxBalance + 1e-9) {
        t.maxBalance = r.balance;
        t.maxBalanceDay = r.day;
      }
    }
  }
  s.total = s.stage + s.daily + s.first + s.lucky;
  double sum = 0;
  for (double v : pays) sum += v;
  s.payMean = pays.empty() ? 0 : sum / double(pays.size());
  s.payMedian = Percentile(pays, 0.5);
  s.payP90 = Percentile(pays, 0.9);
  s.payP99 = Percentile(pays, 0.99);
  std::vector<double> finals(o.models.size(), 0);
  for (const auto& [id, p] : players) {
    if (size_t(p.type) >= s.types.size()) continue;
    auto& t = s.types[size_t(p.type)];
    ++t.players;
    finals[size_t(p.type)] += p.last;
    if (p.d10) { ++t.reached10; d10[size_t(p.type)].push_back(p.d10); }
    if (p.d15) { ++t.reached15; d15[size_t(p.type)].push_back(p.d15); }
    if (p.dCeil) { ++t.reachedCeiling; dCeil[size_t(p.type)].push_back(p.dCeil); }
  }
  for (size_t i = 0; i < s.types.size(); ++i) {
    auto& t = s.types[i];
    t.meanFinal = t.players ? finals[i] / t.players : 0;
    // Medians are taken over the players who got there, not over all of them; 0 means nobody did.
    t.days10 = Percentile(d10[i], 0.5);
    t.days15 = Percentile(d15[i], 0.5);
    t.daysCeiling = Percentile(dCeil[i], 0.5);
  }
  return s;
}

std::string FormatSummary(const Options& o, const Summary& s) {
  char buf[512];
  std::string out;
  // Formats into the shared buffer and adds a line break. A line beyond 511 characters is cut, not
  // overrun.
  auto line = [&](const char* fmt, auto... args) {
    std::snprintf(buf, sizeof buf, fmt, args...);
    out += buf;
    out += "\n";
  };
  // Gives 0 when nothing was paid or launched, instead of dividing by zero.
  auto pct = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
  line("economy: players=%d days=%d seed=%llu player_days=%lld days_played=%lld", s.players, s.days,
       (unsigned long long)o.seed, s.playerDays, s.activeDays);
  line("payout per player per day played (US$): mean %.4f  median %.4f  p90 %.4f  p99 %.4f", s.payMean, s.payMedian,
       s.payP90, s.payP99);
  line("paid in all: $%.2f = stage pieces %.1f%%, daily rewards %.1f%%, first reward %.1f%%, lucky draw %.1f%%", s.total,
       pct(s.stage, s.total), pct(s.daily, s.total), pct(s.first, s.total), pct(s.lucky, s.total));
  line("stage-piece events: %lld, of which event 62 %.2f%% and event 63 %.2f%%", s.stageEvents,
       pct(double(s.events62), double(s.stageEvents)), pct(double(s.events63), double(s.stageEvents)));
  line("%s", "");
  line("| type | players | mean balance at the end | highest balance (first day) | reached $10 (median day) | reached $15 (median day) | reached $17.9 (median day) |");
  line("%s", "| --- | ---: | ---: | ---: | ---: | ---: | ---: |");
  // Shows the count with its median day, such as "3 (day 12)", or a plain "0" when no player got
  // there.
  auto reached = [](int n, double day) {
    if (!n) return std::string("0");
    char b[64];
    std::snprintf(b, sizeof b, "%d (day %.0f)", n, day);
    return std::string(b);
  };
  for (const auto& t : s.types) {
    // A model that received no player, for example one with share 0, gets no table row.
    if (!t.players) continue;
    line("| %s | %d | $%.2f | $%.2f (day %d) | %s | %s | %s |", t.name.c_str(), t.players, t.meanFinal, t.maxBalance,
         t.maxBalanceDay, reached(t.reached10, t.days10).c_str(), reached(t.reached15, t.days15).c_str(),
         reached(t.reachedCeiling, t.daysCeiling).c_str());
  }
  line("%s", "");
  if (s.maxBalance > kCeiling + 1e-6)
    line("ceiling: PASSED - a player's balance reached $%.4f, above the $%.1f ceiling", s.maxBalance, kCeiling);
  else
    line("ceiling: no player above $%.1f (highest balance $%.4f, $%.4f below it)", kCeiling, s.maxBalance,
         kCeiling - s.maxBalance);
  return out;
}

// Writes to a temporary name beside the target and renames it when complete, so a failed write
// does not replace an existing file with a partial one.
bool WriteCsv(const std::string& path, const Options& o, const std::vector<DayRow>& rows, std::string* error) {
  std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + tmp;
    return false;
  }
  std::fputs("player,type,day,active,sessions,stages,pieces,hits,ads,stage_events,events_62,events_63,lucky_events,"
             "stage_pay,daily_pay,first_pay,lucky_pay,day_pay,balance\n",
             f);
  for (const DayRow& r : rows) {
    const std::string& type = size_t(r.type) < o.models.size() ? o.models[size_t(r.type)].name : std::string("?");
    std::fprintf(f, "%d,%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", r.player, type.c_str(),
                 r.day, r.active ? 1 : 0, r.sessions, r.stages, r.pieces, r.hits, r.ads, r.stageEvents, r.events62,
                 r.events63, r.luckyEvents, r.stagePay, r.dailyPay, r.firstPay, r.luckyPay, r.pay(), r.balance);
  }
  // Write errors are gathered here rather than after each print; fclose is checked too, since the
  // last buffered data may fail only then.
  bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0) ok = false;
  std::error_code ec;
  if (ok) fs::rename(tmp, path, ec);
  if (!ok || ec) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace economy
