#pragma once
// The cross-promotion widget: one promoted game at a time on the home screen and the game-over
// panel, as its picture or its looping video, with its name and slogan; a tap opens its link.
// Every delivery counts one impression ("cross_show"), every tap one click ("cross_click").
//
// The home video panel (VideoCtrl): two text lines sliding through four slogans every 5 s; a tap
// opens the panel's link and hides it. The home menu keeps it off; it runs if a scene leaves it on.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class RawImage;
class Text;
class Button;
class VideoPlayer;
class GameObject;
}  // namespace engine

struct CrossPromotionAdInfo;

class CrossPromotionWidget : public engine::Component {
 public:
  // Editor fields.
  engine::ObjRef mainPartObj;
  engine::CompRef<engine::RawImage> m_Icon;
  engine::CompRef<engine::VideoPlayer> m_VideoPlayer;
  engine::CompRef<engine::Text> m_InfoText;
  engine::CompRef<engine::Text> m_SloganText;

  std::shared_ptr<CrossPromotionAdInfo> mAdInfo;
  bool isShowUI = false;
  int showType = 1;

  static constexpr const char* kShowCountKey = "cross_show_count";
  static constexpr const char* kClickCountKey = "cross_click_count";

  void UpdateUI(int type = 1);
  void HideObj();
  void OnIconClicked();

  // Builds the widget under `parent` (its layout as the editor would have it), hidden: placed at
  // `offset` from `anchor` of the parent, drawn at `scale`.
  static CrossPromotionWidget* Make(engine::GameObject* parent, const std::string& name, engine::Vec2 offset = {0, 0},
                                    engine::Vec2 anchor = {0.5f, 0.5f}, float scale = 1.f);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void OnAdDelivered(const std::shared_ptr<CrossPromotionAdInfo>& info, uint64_t request);
  // Hides what shows without giving up the request (the widget waits for the client's list).
  void HidePart();
  engine::Routine ApplyVideoFrame();
  void ShowIcon(bool on);
  // Fits the icon inside its frame keeping the picture's aspect.
  void FitIcon(int w, int h);

  engine::RoutineHandle frameRoutine_;
  // Each UpdateUI is one request: it shows at most one delivery, its own.
  uint64_t request_ = 0;
  bool delivered_ = false;
  float iconFrameW_ = 0, iconFrameH_ = 0;
};

class VideoCtrl : public engine::Component {
 public:
  std::array<engine::CompRef<engine::Text>, 2> m_TextList;
  engine::CompRef<engine::Button> m_ClickBtn;

  static const std::vector<std::string> contentStrList;
  static int contentIndex;
  int curIndex = 1, nextIndex = 1;

  static bool IsShowVideo() { return false; }
  // The panel's link: the setting "promo.video_link".
  static std::string PromotionLink();
  static constexpr const char* kClickedKey = "video_ad";

  void OnClick();
  static VideoCtrl* Make(engine::GameObject* parent);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static int Placement();
  engine::Routine Switch();
  engine::RoutineHandle switchRoutine_;
  bool wired_ = false;
};
