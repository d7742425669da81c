/*
 * Runs the panel that offers knife skins, from drawing the offer to storing the pick. Create
 * builds it hidden, and Start fills in the pictures and buttons and binds the clicks. StartRandom
 * then settles the offer before the shuffle begins, so the animation is only for show. Either kind
 * of click ends in Choose, which writes chooseKnifeIdx and hides mainPart. The static lists
 * outlive the panel and carry the offer history until ResetData clears them.
 */
#include "core/RandomKnife.h"

#include <algorithm>

#include "core/Knife.h"
#include "core/SoundManager.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "shell/CanvasHelper.h"
#include "shell/Widgets.h"

using namespace engine;

std::vector<int> RandomKnife::useKnifeList;
std::vector<int> RandomKnife::lastRandomList;
int RandomKnife::chooseKnifeIdx = -1;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("RandomKnife", [] {
  RandomKnife::ResetData();
});
}  // namespace

void RandomKnife::ResetData() {
  useKnifeList.clear();
  lastRandomList.clear();
  chooseKnifeIdx = -1;
}

void RandomKnife::AddUseKnife(int idx) {
  if (std::find(useKnifeList.begin(), useKnifeList.end(), idx) == useKnifeList.end()) useKnifeList.push_back(idx);
}

void RandomKnife::ShowView(bool show) {
  if (GameObject* p = mainPart.get()) p->SetActive(show);
}

// Reads mainPart's own flag only, so a hidden parent does not make this false.
bool RandomKnife::IsShow() const {
  GameObject* p = mainPart.get();
  return p && p->activeSelf();
}

void RandomKnife::Awake() {
  // Filled in index order, because a skin number is used directly as the position in this list. A
  // list that was set up beforehand is kept.
  if (knifeSprList.empty())
    for (int i = 0; i < kSkinCount; ++i) knifeSprList.push_back(Assets::LoadSprite(KnifeTemplate::Shop(i)->sprite));
}

void RandomKnife::Start() {
  // Guards against binding twice, which would make one click run its handler two times.
  if (bound_) return;
  bound_ = true;
  // Has to come before the loops below, since it creates the buttons they bind.
  if (showImageList.empty() && mainPart) BuildContent();
  // The listeners hold this reference and test it on each click instead of capturing a bare
  // `this`, so a click that arrives after the panel is gone does nothing.
  CompRef<RandomKnife> self(this);
  for (size_t i = 0; i < chooseKnifeBtn.size(); ++i)
    if (Button* b = chooseKnifeBtn[i].get())
      b->onClick.AddListener([self, i] {
        if (RandomKnife* r = self.get()) r->OnChooseKnife(int(i));
      });
  if (Button* b = randomClickBtn.get())
    b->onClick.AddListener([self] {
      if (RandomKnife* r = self.get()) r->OnRandomClick();
    });
}

void RandomKnife::ChooseOffer() {
  resultList.clear();
  randomList.clear();
  for (int i = 0; i < kSkinCount; ++i) randomList.push_back(i);
  auto drop = [&](const std::vector<int>& list) {
    for (int x : list) randomList.erase(std::remove(randomList.begin(), randomList.end(), x), randomList.end());
  };
  drop(useKnifeList);
  drop(lastRandomList);
  // Fewer than three candidates cannot fill an offer, so all 20 return, the player's own skin
  // included. With one own skin the offers start from 19, 16, 13, 10, 7 and 4 candidates; the
  // seventh would have 1 and falls back. The history is not emptied here, so later offers fall
  // back as well.
  if (randomList.size() <= 2) {
    randomList.clear();
    for (int i = 0; i < kSkinCount; ++i) randomList.push_back(i);
  }
  // Drawn from a copy, because Shuffle still needs the whole of randomList for its passing
  // pictures. Erasing each drawn skin from the copy keeps the three different.
  std::vector<int> pool = randomList;
  for (int k = 0; k < kOfferSize && !pool.empty(); ++k) {
    size_t at = size_t(Random::RangeInt(0, int(pool.size())));
    int skin = pool[at];
    pool.erase(pool.begin() + long(at));
    resultList.push_back(skin);
    lastRandomList.push_back(skin);
  }
}

void RandomKnife::FitPicture(Image* img, const std::shared_ptr<Sprite>& spr) {
  if (!img) return;
  img->sprite = spr;
  if (!spr) return;
  img->SetNativeSize();
  auto* rt = img->GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 s = rt->sizeDelta;
  if (s.x <= 0 || s.y <= 0) return;
  // The leading 1 prevents enlarging. A 500 x 200 sprite gets min(1, 0.5, 1.25) = 0.5 and becomes
  // 250 x 100, while a 100 x 50 one keeps its size.
  float f = std::min({1.f, kPictureBox / s.x, kPictureBox / s.y});
  rt->sizeDelta = {s.x * f, s.y * f};
}

void RandomKnife::StartRandom() {
  ChooseOffer();
  // A panel from Create has its pictures only once Start has run, so a call before that ends up
  // here too.
  if (showImageList.size() < size_t(kOfferSize) || chooseKnifeBtn.empty()) {
    // A panel without its pictures cannot offer anything; never leave the game waiting on it.
    Log::warn("RandomKnife: the panel has no pictures; a skin of the offer is chosen at once");
    Choose(resultList.empty() ? -1 : resultList[size_t(Random::RangeInt(0, int(resultList.size())))]);
    return;
  }
  StopAllCoroutines();
  StartCoroutine(Shuffle());
}

// Runs for 20 steps of 0.08 seconds, about 1.6 seconds. isAni makes both click handlers return
// early for that time, while the pictures do not yet match the offer.
Routine RandomKnife::Shuffle() {
  isAni = true;
  for (int step = 0; step < kShuffleSteps; ++step) {
    for (auto& ref : showImageList) {
      if (randomList.empty()) break;
      int skin = randomList[size_t(Random::RangeInt(0, int(randomList.size())))];
      if (skin >= 0 && skin < int(knifeSprList.size())) FitPicture(ref.get(), knifeSprList[size_t(skin)]);
    }
    co_await Wait(kShuffleStepSeconds);
  }
  // Picture i must show resultList[i], because OnChooseKnife uses the button's number as the index
  // into that list. Clicks are let through only after this loop.
  for (size_t i = 0; i < showImageList.size() && i < resultList.size(); ++i) {
    int skin = resultList[i];
    if (skin >= 0 && skin < int(knifeSprList.size())) FitPicture(showImageList[i].get(), knifeSprList[size_t(skin)]);
    if (Image* img = showImageList[i].get()) Tweens::PunchScale(img->gameObject(), 0.25f, 0.3f);
  }
  isAni = false;
}

void RandomKnife::Choose(int idx) {
  // Stored before the panel hides, so code that sees IsShow turn false already finds the choice in
  // place.
  chooseKnifeIdx = idx;
  ShowView(false);
}

void RandomKnife::OnChooseKnife(int i) {
  if (isAni) return;
  if (i < 0 || i >= int(resultList.size())) {
    Log::warn("RandomKnife: picture", i, "has no offered skin");
    return;
  }
  if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
  Choose(resultList[size_t(i)]);
}

void RandomKnife::OnRandomClick() {
  if (isAni) return;
  if (resultList.empty()) {
    Log::warn("RandomKnife: nothing was offered; no skin is chosen");
    // chooseKnifeIdx is left as it was, so a skin picked earlier remains the chosen one.
    ShowView(false);
    return;
  }
  if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
  Choose(resultList[size_t(Random::RangeInt(0, int(resultList.size())))]);
}

// ---------------------------------------------------------------------------------------------
// Layout

void RandomKnife::BuildContent() {
  GameObject* main = mainPart.get();
  if (!main) return;
  if (!main->GetComponent<RectTransform>()) main->AddComponent<RectTransform>()->Stretch();
  // Create has already added a dim, and a second one would darken the screen twice.
  if (main->transform().childCount() == 0) widgets::MakeDim("dim", main, 0.75f);

  Image* panel = widgets::MakePanel("panel", main, "ui/panel", {980, 980}, {0, 40}, 64);
  panel->borderTop = 170;
  GameObject* p = panel->gameObject();
  Text* title = widgets::MakeText("title", p, "NEW KNIFE!", 76, {700, 110}, {0, 410}, Color::RGB(255, 222, 89));
  (void)title;
  Text* sub = widgets::MakeText("subtitle", p, "Boss defeated! Pick a knife for this game", 40, {880, 80}, {0, 285});
  sub->bold = false;

  showImageList.clear();
  chooseKnifeBtn.clear();
  for (int i = 0; i < kOfferSize; ++i) {
    // The cards sit at x = -300, 0 and 300; at 280 wide that leaves gaps of 20.
    GameObject* card = UI::CreateElement("chooseKnifeBtn" + std::to_string(i), p, {280, 380}, {float(i - 1) * 300.f, 10});
    auto* plate = card->AddComponent<Image>(Assets::LoadSprite("ui/cell_selected"));
    plate->type = ImageType::Sliced;
    plate->borderLeft = plate->borderRight = plate->borderTop = plate->borderBottom = 40;
    auto* btn = card->AddComponent<Button>();
    Image* pic = widgets::MakeImage("showImage" + std::to_string(i), card, "", {250, 250});
    pic->transform().SetLocalRotation(-18);
    // Both lists grow together, so picture i and button i belong to the same card.
    showImageList.push_back(pic);
    chooseKnifeBtn.push_back(btn);
  }
  Button* pick = widgets::MakeArtButton("randomClickBtn", p, "ui/button_green", "", {620, 150}, {0, -340});
  widgets::MakeText("Text", pick->gameObject(), "RANDOM PICK", 54, {560, 120}, {0, 6});
  randomClickBtn = pick;
}

RandomKnife* RandomKnife::Create(GameObject* canvas) {
  GameObject* holder = UI::CreateElement("randomKnifeObj", canvas, {1080, 1920});
  holder->GetComponent<RectTransform>()->Stretch();
  GameObject* main = UI::CreateElement("mainPart", holder, {1080, 1920});
  main->GetComponent<RectTransform>()->Stretch();
  widgets::MakeDim("dim", main, 0.75f);
  // The component goes on the holder, not on mainPart, so hiding the panel leaves the component
  // itself active.
  main->SetActive(false);
  holder->SetActive(false);  // every field is set before the panel wakes
  auto* rk = holder->AddComponent<RandomKnife>();
  rk->mainPart = main->ref();
  holder->SetActive(true);
  return rk;
}
