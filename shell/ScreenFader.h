#pragma once
// The full-screen fade around scene changes: fade to black, load, and fade back in once the new
// scene is there. The fader sits on a canvas of its own above everything and is kept across scene
// loads, so the new scene opens from the black the old one faded to.
#include <functional>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/UI.h"

class ScreenFader : public engine::Component {
 public:
  static ScreenFader* instance;
  static constexpr float DURATION = 0.37f;
  using Action = std::function<void()>;

  engine::CompRef<engine::Animator> animator;  // triggers "fade_out", "fade_in"; state "ScreenFader_Out"
  engine::CompRef<engine::Image> image;        // the full-screen black

  // The fader of this process, made on first use (the canvas argument is not needed: the fader
  // draws above every canvas).
  static ScreenFader* Create(engine::GameObject* canvas = nullptr);

  void FadeOut(Action onComplete);
  void FadeIn(Action onComplete);
  void GotoScene(int sceneIndex);
  // True while the screen is black or turning black.
  bool IsFadedOut() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSceneLoaded();
  int listener_ = 0;
};
