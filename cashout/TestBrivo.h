#pragma once
// Developer panel of the cash-reward service: a "Close " button and 74 "Reward n" buttons, each
// running reward event n and refreshing the balance on success. It credits money unchecked, so it
// exists only in a developer build (KNIFE_DEVELOPER_BUILD) with the setting "developer.panels" on;
// anywhere else Open() does nothing.
#include "engine/Object.h"

class TestBrivo : public engine::Component {
 public:
  static constexpr int kRewardButtons = 74;
  // True only in a developer build with developer panels switched on.
  static bool Enabled();
  // Shows the panel on its own canvas; null (and a log line) when not enabled.
  static TestBrivo* Open();
  void Close();

 protected:
  void Start() override;
};
