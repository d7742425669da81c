#pragma once
// The knife offered after every defeated boss: the panel shuffles knife pictures for a moment,
// then offers three different skins; the player picks one, or lets the game pick one of the
// three. The chosen skin is thrown for the rest of the game. Offers avoid the player's own skin
// and every skin already offered in this game, until too few are left; then all 20 are back.
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class RandomKnife : public engine::Component {
 public:
  static constexpr int kSkinCount = 20;
  static constexpr int kOfferSize = 3;
  static constexpr int kShuffleSteps = 20;
  static constexpr float kShuffleStepSeconds = 0.08f;
  static constexpr float kPictureBox = 250;

  // Game-wide, reset at every game start.
  static std::vector<int> useKnifeList;    // never offered in this game (the player's own skin)
  static std::vector<int> lastRandomList;  // every skin offered so far in this game
  static int chooseKnifeIdx;               // the chosen skin, -1 for none

  // Set up with the panel.
  engine::ObjRef mainPart;
  std::vector<std::shared_ptr<engine::Sprite>> knifeSprList;  // by skin index
  std::vector<engine::CompRef<engine::Image>> showImageList;  // the three offered pictures
  std::vector<engine::CompRef<engine::Button>> chooseKnifeBtn;
  engine::CompRef<engine::Button> randomClickBtn;

  // Run-time state.
  bool isAni = false;
  std::vector<int> randomList;  // candidates of the current offer
  std::vector<int> resultList;  // the three offered skins, in picture order

  static void ResetData();
  static void AddUseKnife(int idx);
  void ShowView(bool show);
  bool IsShow() const;
  // Chooses the offer, then plays the shuffle.
  void StartRandom();
  // Fills resultList with three different candidates (and records them as offered).
  void ChooseOffer();
  void OnChooseKnife(int i);
  void OnRandomClick();

  // Gives `img` the sprite's native size, shrunk uniformly to fit a 250 x 250 box.
  static void FitPicture(engine::Image* img, const std::shared_ptr<engine::Sprite>& spr);

  // The panel (hidden) under `canvas`.
  static RandomKnife* Create(engine::GameObject* canvas);

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Routine Shuffle();
  // Lays the offer out inside mainPart when the scene gave the panel nothing but that.
  void BuildContent();
  void Choose(int idx);
  bool bound_ = false;
};
