/*
 * Forwards calls to three host classes through HostCall::Static and runs a singleton component
 * that keeps one of them informed. Instance creates the component on an object that outlives scene
 * changes. Start then sends a resume notice, asks the host whether this entry came through the
 * dialog, and begins the heartbeat. Later resume notices come from focus changes.
 */
#include "services/KorvRecommenDialog.h"

#include "engine/Engine.h"
#include "shell/HostCall.h"

namespace {
KorvRecommenDialog* g_instance = nullptr;
engine::HostResult Dialog(const std::string& m, engine::HostArgs a = {}) {
  return HostCall::Static(KorvRecommenDialogInterfaces::kHostClass, m, std::move(a));
}
}  // namespace

void KorvRecommenDialogInterfaces::EnableLog(bool enableLog) { Dialog("EnableLog", {enableLog}); }
void KorvRecommenDialogInterfaces::Set103ProtocolFunID(const std::string& funID) {
  Dialog("Set103ProtocolFunID", {funID});
}
void KorvRecommenDialogInterfaces::SetRecommenDialogShowIntervalTime1(int minute) {
  Dialog("SetRecommenDialogShowIntervalTime1", {int32_t(minute)});
}
void KorvRecommenDialogInterfaces::SetRecommenDialogShowIntervalTime2(int minute) {
  Dialog("SetRecommenDialogShowIntervalTime2", {int32_t(minute)});
}
void KorvRecommenDialogInterfaces::OnGameResume() { Dialog("OnGameResume"); }
void KorvRecommenDialogInterfaces::HeartBeat() { Dialog("HeartBeat"); }
bool KorvRecommenDialogInterfaces::GetEnterGameByRecommenDialogFlagAndConsumeIt() {
  // Without a running engine the call fails and the answer falls back to false, an ordinary entry.
  return Dialog("GetEnterGameByRecommenDialogFlagAndConsumeIt").AsBool(false);
}

void KorvProcessDaemonInterfaces::SetFunction(const std::string& key, bool enable) {
  HostCall::Static(kHostClass, "SetFunction", {key, enable});
}

void KorvUtil::sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                             const std::vector<std::string>& additionalInfos,
                                             const std::string& suggestionText, const std::string& infoText) {
  std::string lines;
  // Each entry ends in a newline, so {"a", "b"} goes out as the single string "a\nb\n"; an empty
  // list gives an empty string.
  for (const auto& l : additionalInfos) lines += l + "\n";
  HostCall::Static(kHostClass, "sendEmailWithCustomCommonInfo", {address, subject, lines, suggestionText, infoText});
}

KorvRecommenDialog* KorvRecommenDialog::Instance() {
  if (g_instance) return g_instance;
  // Null without an engine, so callers must check; nothing is cached then, and a later call can
  // still succeed.
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create("KorvRecommenDialog");
  engine::GameObject::DontDestroyOnLoad(go);
  g_instance = go->AddComponent<KorvRecommenDialog>();
  return g_instance;
}

void KorvRecommenDialog::OnDestroy() {
  // The comparison keeps a second instance from clearing the pointer to the first.
  if (g_instance == this) g_instance = nullptr;
}

void KorvRecommenDialog::Start() {
  KorvRecommenDialogInterfaces::OnGameResume();
  // The host is asked before the callback is tested, so the callback must be set before Start
  // runs; the answer is not kept for one set later.
  if (KorvRecommenDialogInterfaces::GetEnterGameByRecommenDialogFlagAndConsumeIt() && OnEnterGameByRecommenDialog)
    OnEnterGameByRecommenDialog();
  StartCoroutine(HeartBeatRoutine());
}

void KorvRecommenDialog::OnApplicationFocus(bool focus) {
  if (focus) KorvRecommenDialogInterfaces::OnGameResume();
}

engine::Routine KorvRecommenDialog::HeartBeatRoutine() {
  for (;;) {
    // Beats before the first wait, so the host hears at once and then every 10 s of real time.
    KorvRecommenDialogInterfaces::HeartBeat();
    co_await engine::WaitRealtime(10.f);
  }
}
