#pragma once
// The top bar that the home and game scenes share: the cash balance and coin count (money mode) or
// the apple count (money-free mode), the life hearts, the minimum-money notice, and the back key
// (press back twice within 3 s to quit). One bar lives for the whole process, on a canvas of its
// own kept across scene loads; it keeps the balance current by listening to the cash-reward client.
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class GeneralFunction : public engine::Component {
 public:
  static GeneralFunction* intance;
  static constexpr float kQuitWindowSeconds = 3;
  static constexpr const char* kExitToast = "Press again to exit game";

  engine::CompRef<engine::Text> appleLbl;    // money mode: currency sign + balance
  engine::CompRef<engine::Text> coinText;    // money mode: coins
  engine::CompRef<engine::Text> appleLbl2;   // money-free mode: apples (GameManager::SetApple writes it)
  std::vector<engine::CompRef<engine::Image>> lifeImage;      // full heart of each slot
  std::vector<engine::CompRef<engine::Image>> lifeGreyImage;  // empty heart of each slot
  engine::ObjRef superMoneyPanel;  // the minimum-money notice (a button; a click hides it)
  engine::ObjRef ratingPanel;      // the rating panel shown by the game-over panel
  engine::ObjRef appleModelPart;
  engine::ObjRef moneyModelPart;
  float EscTime = 0;          // seconds since start of the last back press
  bool bEscPressed = false;   // a back press is waiting for its second

  // Builds the bar on its own kept-across-scenes canvas, or returns the bar that exists already.
  // `canvas` is not needed (the bar draws on its own canvas); kept for the scene builders' symmetry.
  static GeneralFunction* Create(engine::GameObject* canvas = nullptr);

  // Shows the half of the bar that matches the player's mode (if the bar exists).
  static void UpdateUI();
  void UpdateView();
  void UpdateGoldInfo(bool success);
  void SetLife(int life);
  void SetLifeShow(bool show);
  void OnShowMoneyPanel();
  void OnCloseMoneyPanel();
  // Hides the bar (the lucky-draw scene has its own); it is not destroyed.
  void DestroySelf();
  // Shows the bar again, listens to the cash-reward client again and asks it for fresh figures.
  void ShowSelf();
  static std::string GetMoneyStr(float v);
  void LoadSceneByName(const std::string& name);
  // Loads the game scene through the screen fade; the name is not used.
  void LoadSceneWithLoadingScreen(const std::string& name);
  // Canvas position of heart slot i (zero for a slot that does not exist).
  engine::Vec2 GetLifePosition(int i) const;
  // The bar's canvas (panels that belong to the bar, such as the rating panel, go under it).
  engine::GameObject* BarCanvas() const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void RegisterGoldListener();
  engine::Routine DelayedRefresh();
  bool duplicate_ = false;
};
