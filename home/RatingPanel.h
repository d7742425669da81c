#pragma once
// The rating panel: the player slides over one to five stars and confirms; a five-star grade (or
// any grade in money-free mode) opens the store page. Grades 1, 2 and 5 end the requests for good;
// 3 and 4 are asked again on a later reward day.
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/UI.h"

class StarChanging : public engine::Component {
 public:
  std::vector<engine::ObjRef> Stars;  // five lit stars, shown while their index is below Grade
  engine::CompRef<engine::Button> OKBtn;
  int Grade = 0;

  void ChangeStar(int grade);

 protected:
  void Start() override;
  // A hidden panel forgets its stars: a re-shown one starts from none, with OK unavailable.
  void OnDisable() override;

 private:
  void Clear();
};

// One star of the row: the finger entering it (or pressing on it) sets the grade to its own.
class StarClickHandler : public engine::Component, public engine::PointerHandler {
 public:
  int Grade = 1;
  engine::CompRef<StarChanging> changer;  // defaults to the nearest one above

  unsigned pointerEvents() const override { return kEnter | kDown; }
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;

 private:
  void Send();
};

class RatingPanel : public engine::Component {
 public:
  static constexpr const char* kGradeKey = "comentgrade";
  // The store page of the app's package.
  static std::string URL();

  engine::CompRef<engine::Button> OKBtn, CloseBtn;
  engine::CompRef<StarChanging> starChanging;

  // Whether the game-over popup should ask for a rating (the argument does not matter).
  static bool IsShouldShowPanel(int idx = 0);

  void OnOKClick();
  void OnCloseClick();

  // The panel (hidden) under `canvas`.
  static RatingPanel* Create(engine::GameObject* canvas);
  // Shows the top bar's rating panel, building it on a canvas above the scene's panels when the
  // bar has none yet. Returns the panel shown.
  static RatingPanel* ShowOnTopBar();

 protected:
  void Start() override;

 private:
  void Hide();
};
