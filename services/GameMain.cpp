/*
 * Runs the game's start-up and then the work that lasts as long as the game. Awake claims the
 * single instance, loads the data, starts the services through InitSDK and begins the daily check.
 * IsCommonUser is the shared result: InitSDK sets it, ChannelRecheck may correct it later, and
 * IsAppleModel answers from it. Other modules are reached through links, each tested before its
 * call. Focus changes feed the play-time report, and the cash-out buttons hide the banner until
 * OnBrivoExit shows it again.
 */
#include "services/GameMain.h"

#include <cmath>
#include <cstdio>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "services/CompanySDK.h"
#include "services/KorvRecommenDialog.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/GlobalConfig.h"

using engine::Log::print;
using Stats = CompanySDKInterfaces::Statistics;
using Buy = CompanySDKInterfaces::BuySDK;

GameMain* GameMain::s_Instance = nullptr;
bool GameMain::IsCommonUser = false;
std::string GameMain::dLastExitTime;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GameMain", [] {
  GameMain::s_Instance = nullptr;
  GameMain::IsCommonUser = false;
  GameMain::dLastExitTime.clear();
  GameMain::links() = {};  // each run's wiring and scenes register their own
});
}  // namespace

namespace {

// "#0.0": at least one integer digit and one decimal, halves rounded away from zero.
std::string OneDecimal(float v) {
  // Rounding happens before printing because printf may round an exact tie to the even digit: 2.25
  // becomes 22.5, then 23, and prints as "2.3", where "%.1f" alone can give "2.2".
  double r = std::round(double(v) * 10.0) / 10.0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", r);
  return buf;
}

engine::DateTime LocalNow() { return engine::SafeClock::Global().Now(); }

}  // namespace

GameMain::Links& GameMain::links() {
  // Built on the first call, so code that runs during static initialisation can register links in
  // any order.
  static Links l;
  return l;
}

void GameMain::Awake() {
  // A second GameMain, for instance from loading its scene again, removes its own object before
  // any start-up step is repeated. OnDestroy then leaves the first instance registered.
  if (s_Instance && s_Instance != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  s_Instance = this;
  print("GameMain Init");
  engine::GameObject::DontDestroyOnLoad(gameObject());

  // InitSDK reads PropCtrl::s_SecondDay, so the data is loaded ahead of it.
  DataMgr::Init();
  PropCtrl::InitData();
  if (links().ldInitData) links().ldInitData();

  InitSDK();
  StartCoroutine(DayRefresh());
}

void GameMain::OnDestroy() {
  if (s_Instance == this) s_Instance = nullptr;
}

void GameMain::InitSDK() {
  Stats::Init();
  if (CompanySDK* c = CompanySDK::Instance()) c->Init(false);
  // This comes before the calls below that ask Buy for the user type and the channel.
  Buy::Init(GlobalConfig::ID_45, std::to_string(GlobalConfig::CID), GlobalConfig::PRO_KEY(),
            GlobalConfig::ACCESS_KEY(), false);
  const std::string brivoKey = GlobalConfig::BRIVO_KEY();
  const std::string brivoSecret = GlobalConfig::BRIVO_SECRET();
  CompanySDKInterfacesBrivo::Android::Init(std::to_string(GlobalConfig::CID),
                                           std::to_string(GlobalConfig::DATA_CHANNEL), GlobalConfig::ID_105,
                                           Buy::GetUserType(), brivoKey, brivoSecret, false, false, brivoKey,
                                           brivoSecret);
  {
    std::string channel = Buy::GetChannel();
    int userType = Buy::GetUserType();
    print("knife" + channel + "." + std::to_string(userType));
  }
  if (IsCommonUserType(Buy::GetUserType())) {
    IsCommonUser = true;
    print("user type = common ");
  } else {
    IsCommonUser = false;
    print("user type = buy sdk ");
  }
  // Only a common user is checked again; a player already classed as paid keeps that class here.
  if (IsCommonUser) StartCoroutine(ChannelRecheck());

  if (links().createAdCtrl) links().createAdCtrl();
  Stats::Upload103Statistics(Stats::kGameFunId, "knife_enter", "", "", "");
  WireRecommendDialog();
  if (PropCtrl::s_SecondDay) Buy::AFStaitistic("", "", "next_day");
  if (links().startCrossPromotion) links().startCrossPromotion();
}

void GameMain::WireRecommendDialog() {
  // The handler looks the instance up when it is called and does not capture this, so a call after
  // GameMain is gone does nothing.
  if (KorvRecommenDialog* d = KorvRecommenDialog::Instance())
    d->OnEnterGameByRecommenDialog = [] {
      if (GameMain::s_Instance) GameMain::s_Instance->OnEnterGameByRecommend();
    };
  KorvRecommenDialogInterfaces::EnableLog(false);
  KorvRecommenDialogInterfaces::Set103ProtocolFunID(std::to_string(GlobalConfig::ID_103));
  KorvRecommenDialogInterfaces::SetRecommenDialogShowIntervalTime1(1440);
  KorvRecommenDialogInterfaces::SetRecommenDialogShowIntervalTime2(2880);
  KorvProcessDaemonInterfaces::SetFunction("FunctionKeyRecommenDialog", true);
}

void GameMain::OnEnterGameByRecommend() {
  // The count is kept across launches and includes the current entry, so the first one reports
  // "1".
  int n = engine::PlayerPrefs::GetInt("game_recommand", 0) + 1;
  engine::PlayerPrefs::SetInt("game_recommand", n);
  Stats::Upload103Statistics(Stats::kGameFunId, "knife_push", std::to_string(n), "", "");
}

engine::Routine GameMain::ChannelRecheck() {
  // The first check does not wait and the other 100 wait half a second each, so a late change of
  // user type is noticed for about 50 seconds.
  for (int check = 0; check < 101; ++check) {
    if (check > 0) co_await engine::WaitRealtime(0.5f);
    if (IsCommonUserType(Buy::GetUserType())) {
      IsCommonUser = true;
      continue;
    }
    // The menu is refreshed only on the change from common to paid, and the routine ends there. If
    // something else has already cleared the flag, the loop just goes on to its last check.
    if (IsCommonUser) {
      IsCommonUser = false;
      if (links().mainMenuUpdateBtns) links().mainMenuUpdateBtns();
      co_return;
    }
  }
}

engine::Routine GameMain::DayRefresh() {
  for (;;) {
    // The check comes before the wait, so the day is also tested right at launch and not first
    // after a minute.
    PropCtrl::CheckRefreshDay();
    if (links().ldCheckRefreshDay) links().ldCheckRefreshDay();
    co_await engine::WaitRealtime(60.f);
  }
}

void GameMain::UpdateChannel() { IsCommonUser = IsCommonUserType(Buy::GetUserType()); }

bool GameMain::IsAppleModel() {
  // A stored game_version of 1 switches money-free mode off whatever the user type is.
  if (engine::PlayerPrefs::GetInt("game_version", 0) == 1) return false;
  return IsCommonUser;
}

void GameMain::ResetGameSecond() { dLastExitTime = std::to_string(LocalNow().ticks); }

int GameMain::GetGameSecond() {
  if (dLastExitTime.empty()) return 0;
  int64_t ticks = 0;
  try {
    // stoll throws on text that does not start with a number or is too large. A fresh mark is then
    // set, so the next call can measure again.
    ticks = std::stoll(dLastExitTime);
  } catch (...) {
    engine::Log::warn("focus mark is not a tick count:", dLastExitTime);
    ResetGameSecond();
    return 0;
  }
  engine::DateTime now = LocalNow();
  // The mark moves to now, so periods never overlap: with a mark at second 100, calls at 130 and
  // 150 return 30 and 20.
  dLastExitTime = std::to_string(now.ticks);
  return int(now.SecondsSince(engine::DateTime::FromTicks(ticks)));
}

// Gaining focus sets the mark and losing it reports the seconds since. A loss with no mark set
// gives 0, and periods under one second are not reported.
void GameMain::OnApplicationFocus(bool focus) {
  if (focus) {
    ResetGameSecond();
    return;
  }
  int s = GetGameSecond();
  if (s >= 1)
    Stats::Upload103Statistics(Stats::kGameFunId, "knife_quit", std::to_string(s), RewardCtrl::GetMoneyFlag(),
                               OneDecimal(RewardCtrl::GetMyMoneyUS()));
}

void GameMain::OnBrivoExit() {
  if (links().showBannerAd) links().showBannerAd(true);
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->UpdateUserInfo();
}

void GameMain::OnShowBrivo() {
  print("brivo OnShowBrivo");
  // This check stands before the banner is hidden, because OnBrivoExit, which shows it again, runs
  // only after a screen has been opened.
  if (!CompanySDKInterfacesBrivo::IsSDKReady()) {
    print("brivo not open");
    return;
  }
  if (links().showBannerAd) links().showBannerAd(false);
  if (BrivoSDK* sdk = BrivoSDK::Instance()) {
    sdk->OpenCashOut([] {
      if (GameMain::s_Instance) GameMain::s_Instance->OnBrivoExit();
    });
    print("brivo", BrivoSDK::GetCash(), BrivoSDK::GetCoin(), BrivoSDK::GetCurrencyFlag());
  }
}

// Follows the same steps as OnShowBrivo but opens the detail screen.
void GameMain::OnShowBrivo2() {
  print("brivo OnShowBrivo2");
  if (!CompanySDKInterfacesBrivo::IsSDKReady()) {
    print("brivo not open");
    return;
  }
  if (links().showBannerAd) links().showBannerAd(false);
  if (BrivoSDK* sdk = BrivoSDK::Instance()) {
    sdk->OpenDetail([] {
      if (GameMain::s_Instance) GameMain::s_Instance->OnBrivoExit();
    });
    print("brivo", BrivoSDK::GetCash(), BrivoSDK::GetCoin(), BrivoSDK::GetCurrencyFlag());
  }
  // The early return above means that a press while the SDK is not ready is not counted.
  Stats::Upload103Statistics(Stats::kGameFunId, "knife_cashout", "", "", "1");
}
