#pragma once
// The host's recommend dialog (which invites the player back from outside the game), the process
// daemon that keeps it alive, and the host utilities: their bridges, and the component that keeps
// the dialog informed (resume notices, a heartbeat every 10 s) and reports entries through it.
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

struct KorvRecommenDialogInterfaces {
  static constexpr const char* kHostClass = "com.korv.company.recommenddialog.RecommenDialog";
  static void EnableLog(bool enableLog);
  static void Set103ProtocolFunID(const std::string& funID);
  static void SetRecommenDialogShowIntervalTime1(int minute);
  static void SetRecommenDialogShowIntervalTime2(int minute);
  static void OnGameResume();
  static void HeartBeat();
  static bool GetEnterGameByRecommenDialogFlagAndConsumeIt();
};

struct KorvProcessDaemonInterfaces {
  static constexpr const char* kHostClass = "com.korv.company.korvprocessdaemon.MainService";
  static void SetFunction(const std::string& key, bool enable);
};

struct KorvUtil {
  static constexpr const char* kHostClass = "com.korv.util.Util";
  static void sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                            const std::vector<std::string>& additionalInfos,
                                            const std::string& suggestionText, const std::string& infoText);
};

class KorvRecommenDialog : public engine::Component {
 public:
  static KorvRecommenDialog* Instance();  // made on first use, on the object "KorvRecommenDialog"
  std::function<void()> OnEnterGameByRecommenDialog;

 protected:
  void Start() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  engine::Routine HeartBeatRoutine();
};
