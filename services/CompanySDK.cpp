/*
 * Settles whether this launch is the first one and keeps the protocol-19 report going out. Init
 * reads and clears the stored flag, sends one report at once and starts the routine that repeats
 * it. The time of the last report lives in the preferences, where both the sending and the
 * checking code use it.
 */
#include "services/CompanySDK.h"

#include <chrono>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "services/CompanySDKInterfaces.h"

namespace Prefs = engine::PlayerPrefs;

std::function<int64_t()> CompanySDK::s_TimeSource;

namespace {
CompanySDK* g_instance = nullptr;
constexpr const char* kIsNewUser = "CompanySDK.IsNewUser";
constexpr const char* kLastUpload19 = "CompanySDK.LastUpload19Time";
constexpr int64_t kReportSeconds = 28800;
}  // namespace

CompanySDK* CompanySDK::Instance() {
  if (g_instance) return g_instance;
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create("CompanySDK");
  engine::GameObject::DontDestroyOnLoad(go);
  g_instance = go->AddComponent<CompanySDK>();
  return g_instance;
}

void CompanySDK::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

int64_t CompanySDK::getTimestamp() {
  if (s_TimeSource) return s_TimeSource();
  return engine::UnixMs();
}

void CompanySDK::Init(bool isOldUserWithoutCompanySDK) {
  IsOldUserWithoutCompanySDK = isOldUserWithoutCompanySDK;
  // A missing key reads as 1, a new user. The flag is cleared even when the caller says the user
  // is an old one, so later launches read 0.
  int v = Prefs::GetInt(kIsNewUser, 1);
  IsNewUser = v == 1;
  if (v == 1) {
    if (IsOldUserWithoutCompanySDK) IsNewUser = false;
    Prefs::SetInt(kIsNewUser, 0);
  }
  Upload19Statistics();
  // A second Init sends another report but does not start a second loop.
  if (!routine_.IsRunning()) routine_ = StartCoroutine(Upload19Routine());
}

void CompanySDK::Upload19Statistics() {
  CompanySDKInterfaces::Statistics::Upload19Statistics(IsNewUser, Channel);
  Prefs::SetInt(kLastUpload19, int32_t(getTimestamp() / 1000));
}

engine::Routine CompanySDK::Upload19Routine() {
  co_await engine::WaitRealtime(16.f);
  for (;;) {
    int64_t now = getTimestamp() / 1000;
    int64_t last = Prefs::GetInt(kLastUpload19, 0);
    // The age must exceed 28800 seconds: at 28800 nothing is sent, at 28801 the report goes out
    // and the stored time moves on.
    if (now - last > kReportSeconds) Upload19Statistics();
    co_await engine::WaitRealtime(60.f);
  }
}
