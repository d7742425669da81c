/*
 * Fills a full-screen overlay with numbered buttons that each ask the reward service for one
 * event. Open checks Enabled, makes the canvas and adds the component; Start then builds the
 * buttons, and Close destroys the canvas object that carries them. Outside a developer build Start
 * has an empty body and Enabled returns false.
 */
#include "cashout/TestBrivo.h"

#include <string>

#include "cashout/BrivoSDK.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/UI.h"

bool TestBrivo::Enabled() {
#if defined(KNIFE_DEVELOPER_BUILD) && KNIFE_DEVELOPER_BUILD
  engine::Engine* e = engine::Engine::currentOrNull();
  return e && e->settings().GetBool("developer.panels", false);
#else
  return false;
#endif
}

TestBrivo* TestBrivo::Open() {
  if (!Enabled()) {
    engine::Log::warn("the reward test panel exists only in developer builds with developer.panels on");
    return nullptr;
  }
  engine::GameObject* canvas = engine::UI::CreateCanvas("TestBrivoCanvas", 950, 0.5f);
  return canvas->AddComponent<TestBrivo>();
}

void TestBrivo::Close() { engine::GameObject::Destroy(gameObject()); }

void TestBrivo::Start() {
#if defined(KNIFE_DEVELOPER_BUILD) && KNIFE_DEVELOPER_BUILD
  using engine::Color;
  using engine::Vec2;
  namespace UI = engine::UI;
  engine::GameObject* root = gameObject();
  engine::GameObject* back = UI::CreateElement("testBrivoBack", root, {1080, 1920});
  back->GetComponent<engine::RectTransform>()->Stretch();
  back->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.8f);
  engine::GameObject* close = UI::CreateButton("Close ", root, {300, 110}, {0, 860}, "Close ", Color::RGB(200, 60, 60));
  close->GetComponent<engine::Button>()->onClick.AddListener([this] { Close(); });
  // Six columns of small buttons, top to bottom.
  for (int i = 1; i <= kRewardButtons; ++i) {
    // Columns are 180 apart and rows 118: button 8 gets column 1, row 1 and sits at (-270, 602);
    // button 74 gets column 1, row 12, at y -696.
    int col = (i - 1) % 6, row = (i - 1) / 6;
    Vec2 at{-450.f + col * 180.f, 720.f - row * 118.f};
    std::string label = "Reward " + std::to_string(i);
    engine::GameObject* b = UI::CreateButton(label, root, {170, 100}, at, label, Color::RGB(60, 120, 200));
    // Only the number is captured. The service is looked up at the click and again when the answer
    // comes, so no pointer is held in between.
    b->GetComponent<engine::Button>()->onClick.AddListener([i] {
      if (BrivoSDK* sdk = BrivoSDK::Instance())
        sdk->LaunchEvent(i, [](bool ok, const CustomEventResult&) {
          if (ok)
            if (BrivoSDK* s = BrivoSDK::Instance()) s->UpdateUserInfo();
        });
    });
  }
#endif
}
