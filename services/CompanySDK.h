#pragma once
// Keeps the first-launch flag of the installation and sends the protocol-19 report at start and,
// while the app runs, whenever the last one is more than eight hours old (checked every minute).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"

class CompanySDK : public engine::Component {
 public:
  static CompanySDK* Instance();  // made on first use, on the object "CompanySDK"

  bool IsNewUser = true;
  bool IsOldUserWithoutCompanySDK = false;
  const std::string Channel = "200";

  void Init(bool isOldUserWithoutCompanySDK = false);
  void Upload19Statistics();
  // Milliseconds since 1970-01-01 UTC.
  static int64_t getTimestamp();
  // Tests drive the clock of the eight-hour rule; empty = the system clock.
  static std::function<int64_t()> s_TimeSource;

 protected:
  void OnDestroy() override;

 private:
  engine::Routine Upload19Routine();
  engine::RoutineHandle routine_;
};
