#pragma once
// Short messages at the bottom of the screen, one at a time: a message asked for while another
// shows waits its turn, so messages never overlap. Each stays for its own time and then takes one
// second to fade away before the next one appears.
#include <deque>
#include <string>
#include <utility>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/UI.h"

class Toast : public engine::Component {
 public:
  static Toast* instance;
  static constexpr float kHideSeconds = 1.0f;  // the fade-away before the next message
  static constexpr float kMaxBoxHeight = 200;

  engine::ObjRef backgroundTransform;  // the message box
  engine::ObjRef messageTransform;     // the message text
  bool isShowing = false;

  // Builds the toast under `canvas` (on a canvas drawn above the scene's panels) and returns it.
  // With no canvas it makes its own.
  static Toast* Create(engine::GameObject* canvas);

  // Queues a message shown for `time` seconds.
  void ShowMessage(const std::string& msg, float time = 1.5f);
  // The same through the scene's toast; logged and dropped when the scene has none.
  static void Show(const std::string& msg, float time = 1.5f);

  // Messages waiting behind the one on screen.
  size_t pendingCount() const { return queue_.size(); }
  // The text on screen ("" when none shows).
  std::string currentText() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowNext();
  void Hide();
  void SetChildrenActive(bool on);
  engine::Text* MessageText() const;
  std::deque<std::pair<std::string, float>> queue_;
};
