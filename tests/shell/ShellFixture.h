#pragma once
// Shared set-up of the UI shell tests: a headless engine (from the money tests' fixture, so the
// cash-reward stand-in and the moved clock are at hand), a scene canvas, and small helpers to step
// time and press things the way a player would.
#include <gtest/gtest.h>

#include <string>

#include "core/GeneralFunction.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/UI.h"
#include "services/GameMain.h"
#include "shell/CanvasHelper.h"
#include "shell/DialogController.h"
#include "shell/ScreenFader.h"
#include "shell/Toast.h"
#include "tests/host/MoneyFixture.h"

namespace shelltest {

class ShellTest : public moneytest::MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    // No outside address in tests: the fader's download is covered by its own test.
    eng->settings().Set("remote_ids.url", "");
    GameMain::IsCommonUser = false;  // money mode unless a test says otherwise
    canvas = engine::UI::CreateCanvas("Canvas");
    CanvasHelper::Attach(canvas);
  }
  void TearDown() override {
    GameMain::IsCommonUser = false;
    MoneyTest::TearDown();
  }
  // Frames of the fixed 60 Hz step.
  void Steps(int n) { eng->RunFrames(n); }
  // Game seconds at whatever step the test has set.
  void Seconds(double s) {
    const double end = eng->time().time() + s - 1e-9;
    while (eng->time().time() < end) eng->Step();
  }
  // Taps the named UI object where it is on screen (false if none is active).
  bool Click(const std::string& name) {
    bool ok = engine::InputScript::Click(*eng, name);
    Steps(3);
    return ok;
  }
  void Back() {
    engine::InputScript::Back(*eng);
    Steps(2);
  }
  engine::GameObject* canvas = nullptr;
};

}  // namespace shelltest
