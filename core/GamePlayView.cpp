#include "core/GamePlayView.h"

#include <string>
#include <vector>

#include "core/BGCtrl.h"
#include "core/EffectTable.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/GameSceneRewards.h"
#include "rewards/MoneyEffect.h"
#include "shell/Widgets.h"

using namespace engine;

namespace core {

namespace {

// The game-over widget's size against its full size (860 x 220): it fits below the button row.
constexpr float kGameOverWidgetScale = 0.75f;

const Color kGold = Color::RGB(255, 214, 64);
const Color kRed = Color::RGB(255, 92, 92);

// A banner that pops in while it is shown: scale from 0.6 with a bounce.
class PopIn : public Component {
 protected:
  void OnEnable() override {
    transform().SetLocalScale({0.6f, 0.6f});
    Tweens::Scale(gameObject(), 1.f, 0.35f).SetEase(Ease::OutBack);
  }
};

// Lays its active children out in a centred row, `pitch` units apart, so a row that loses a
// button (the lucky draw in money-free mode) stays centred.
class CenterRow : public Component {
 public:
  float pitch = 200;

 protected:
  void Start() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  void Apply() {
    std::vector<RectTransform*> shown;
    for (const ObjRef& r : transform().children())
      if (GameObject* c = r.get(); c && c->activeSelf())
        if (auto* rt = c->GetComponent<RectTransform>()) shown.push_back(rt);
    for (size_t i = 0; i < shown.size(); ++i)
      shown[i]->anchoredPosition = {(float(i) - float(shown.size() - 1) / 2) * pitch, 0};
  }
};

// Moves the game-over panel up into the room of the daily card while the card is not shown
// (money-free mode, or no reward today), so the panel does not hang low under an empty top.
class LiftWithout : public Component {
 public:
  ObjRef card;
  float lift = 230;

 protected:
  void LateUpdate() override {
    GameObject* c = card.get();
    if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = {0, c && c->activeSelf() ? 0.f : lift};
  }
};

GameObject* StarEffect(const std::string& name, Vec2 at) {
  GameObject* o = Effects::StarBurst()(nullptr);
  o->SetName(name);
  o->transform().SetPosition(at);
  if (auto* ps = o->GetComponent<ParticleSystem>()) {
    ps->destroyWhenDone = false;
    ps->looping = true;
  }
  o->SetActive(false);
  return o;
}

Button* IconButton(const std::string& name, GameObject* parent, const std::string& icon, const std::string& base,
                   Vec2 offset, const std::string& caption) {
  Button* b = widgets::MakeArtButton(name, parent, base, "", {200, 170}, offset);
  Image* ic = widgets::MakeImage("icon", b->gameObject(), icon, {100, 100}, {0, 8});
  ic->raycastTarget = false;
  if (!caption.empty()) widgets::MakeText("caption", b->gameObject(), caption, 34, {240, 50}, {0, -120});
  return b;
}

}  // namespace

void BuildHud(GamePlayManager* gm, GameObject* canvas) {
  GameObject* hud = UI::CreateElement("hud", canvas, {1080, 1920});
  hud->GetComponent<RectTransform>()->Stretch();

  Text* score = widgets::MakeText("lblScore", hud, "0", 110, {400, 140}, {70, -190}, Color::White(), {0, 1});
  score->alignment = TextAnchor::MiddleLeft;
  gm->lblScore = score;

  // Stage display: the label, and a row of four stage dots plus the boss icon.
  GameObject* normal = UI::CreateElement("normalStage", hud, {600, 90}, {0, -200}, {0.5f, 1});
  widgets::MakeText("lblStage", normal, "LEVEL 1", 58, {600, 90}, {0, 0}, Color::White());
  gm->lblStage = normal->transform().Find("lblStage")->gameObject()->GetComponent<Text>();
  gm->normalStage = normal->ref();
  GameObject* boss = UI::CreateElement("bossStage", hud, {600, 90}, {0, -200}, {0.5f, 1});
  gm->lbsBossStage = widgets::MakeText("lbsBossStage", boss, "", 62, {600, 90}, {0, 0}, kRed);
  boss->SetActive(false);
  gm->bossStage = boss->ref();
  GameObject* row = UI::CreateElement("stageIcons", hud, {460, 70}, {0, -300}, {0.5f, 1});
  gm->stageBar = row->ref();
  for (int i = 0; i < 5; ++i) {
    bool last = i == 4;
    Vec2 size = last ? Vec2{68, 68} : Vec2{42, 42};
    Image* dot = widgets::MakeImage(last ? "stageBoss" : "stageDot" + std::to_string(i), row,
                                    last ? "ui/stage_boss" : "ui/stage_dot_done", size, {-200.f + 100.f * i, 0});
    dot->raycastTarget = false;
    gm->stageIcons.push_back(dot);
  }

  // The column of knives left to throw.
  // Above the banner strip, which is up to 160 units tall on a tablet.
  GameObject* counter = UI::CreateElement("KnifeCounterObj", hud, {80, 900}, {70, 185}, {0, 0});
  auto* kc = counter->AddComponent<KnifeCounter>();
  kc->activeSprite = Assets::LoadSprite("ui/knife_counter_full");
  kc->deactiveSprite = Assets::LoadSprite("ui/knife_counter_empty");
  kc->iconSize = {34, 102};
  kc->iconSpacing = 54;
  gm->KnifeCounterObj = counter->ref();

  // The money panel on the target (money mode): anchored where the target's middle is.
  float circleY = (kCirclePoint.y + 5.f) / 10.f;
  GameObject* money = UI::CreateElement("circleMoney", hud, {300, 96}, {0, 0}, {0.5f, circleY});
  Image* pill = widgets::MakeImage("moneyBack", money, "ui/toast", {300, 96});
  pill->color = Color(1, 1, 1, 0.85f);
  pill->raycastTarget = false;
  Text* mt = widgets::MakeText("moneyText", money, "$0.00", 52, {280, 90}, {0, 2}, kGold);
  auto* cm = money->AddComponent<CircleMoney>();
  cm->moneyText = mt;
  money->SetActive(false);
  gm->circleMoney = cm;
  // Boss banners.
  auto banner = [&](const std::string& name, const std::string& text) {
    Image* img = widgets::MakeImage(name, hud, "ui/boss_banner", {900, 220}, {0, -560}, {0.5f, 1});
    img->raycastTarget = false;
    // The words stay on the ribbon's band (660 of its 900 units; the rest are its tails).
    widgets::FitOneLine(widgets::MakeText("Text", img->gameObject(), text, 84, {620, 124}, {0, 28}, Color::White()));
    img->gameObject()->AddComponent<PopIn>();
    img->gameObject()->SetActive(false);
    return img->gameObject()->ref();
  };
  gm->bossFightStart = banner("bossFightStart", "BOSS FIGHT!");
  gm->bossFightEnd = banner("bossFightEnd", "BOSS DEFEATED!");
  gm->bossFightEffect = StarEffect("bossFightEffect", {0, 3.2f})->ref();
  gm->bossDefeatEffect = StarEffect("bossDefeatEffect", kCirclePoint)->ref();
}

void BuildContinue(GamePlayManager* gm, GameObject* canvas) {
  GameObject* view = UI::CreateElement("adsShowView", canvas, {1080, 1920});
  view->GetComponent<RectTransform>()->Stretch();
  widgets::MakeDim("dim", view, 0.72f);
  widgets::MakeText("title", view, "CONTINUE?", 96, {900, 140}, {0, 420}, Color::White());
  // The countdown: a ring emptying over 10 s with the seconds in it.
  Image* ring = widgets::MakeImage("lastTimeCircle", view, "ui/circle", {420, 420}, {0, 120});
  ring->color = Color(1, 1, 1, 0.16f);
  ring->raycastTarget = false;
  // The ring's parts hang under it, so hiding the ring (when the offer is declined) hides them.
  Image* timer = widgets::MakeImage("adTimerImage", ring->gameObject(), "ui/circle", {420, 420});
  timer->type = ImageType::Filled;
  timer->fillMethod = FillMethod::Radial360;
  timer->fillOrigin = 2;  // from the top
  timer->color = Color::RGB(90, 220, 120);
  timer->raycastTarget = false;
  Image* hole = widgets::MakeImage("hole", ring->gameObject(), "ui/circle", {340, 340});
  hole->color = Color::RGB(30, 22, 60);
  hole->raycastTarget = false;
  gm->adTimerImage = timer;
  gm->lastTimeCircle = ring->gameObject()->ref();
  gm->leftTimeText = widgets::MakeText("leftTimeText", view, "10", 150, {300, 200}, {0, 120}, Color::White());
  Image* moneyImg = widgets::MakeImage("gameOverMoneyImage", view, "ui/coin", {150, 150}, {0, 150});
  moneyImg->raycastTarget = false;
  gm->gameOverMoneyImage = moneyImg->gameObject()->ref();
  gm->gameOverMoneyText = widgets::MakeText("gameOverMoneyText", view, "", 64, {400, 90}, {0, 40}, kGold);
  // Shown when the offer is declined, in the place of the countdown ring (which hides then).
  Text* broken = widgets::MakeText("moneyBrokenEffect", view, "Money lost!", 72, {700, 100}, {0, 150}, kRed);
  broken->gameObject()->SetActive(false);
  gm->moneyBrokenEffect = broken->gameObject()->ref();
  widgets::MakeText("scoreCaption", view, "SCORE", 46, {400, 60}, {0, -160}, Color(1, 1, 1, 0.7f));
  gm->adSocreLbl = widgets::MakeText("adSocreLbl", view, "0", 90, {400, 110}, {0, -240}, Color::White());
  Button* watch = widgets::MakeArtButton("watchAdBtn", view, "ui/button_green", "", {620, 170}, {0, -440});
  Image* video = widgets::MakeImage("video", watch->gameObject(), "ui/video", {96, 96}, {-190, 6});
  video->raycastTarget = false;
  video->preserveAspect = true;
  widgets::FitOneLine(widgets::MakeText("Text", watch->gameObject(), "CONTINUE", 70, {380, 160}, {60, 4}));
  watch->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->OnShowContinuesAds();
  });
  Button* no = widgets::MakeArtButton("noThanksBtn", view, "ui/button_grey", "NO, THANKS", {480, 130}, {0, -620});
  no->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->CancleAdsShow();
  });
  view->SetActive(false);
  gm->adsShowView = view->ref();
}

void BuildGameOver(GamePlayManager* gm, GameObject* canvas) {
  GameObject* view = UI::CreateElement("gameOverView", canvas, {1080, 1920});
  view->GetComponent<RectTransform>()->Stretch();
  // The backdrop: the stage's background, normal or boss.
  Image* bgImg = widgets::MakeBackdrop("gameOverBG", view, "bg/bg_normal");
  bgImg->raycastTarget = true;
  GameObject* bgObj = bgImg->gameObject();
  gm->gameOverBG = AttachBackground(bgObj, "bg/bg_normal", "bg/bg_boss");
  widgets::MakeDim("dim", view, 0.35f);

  // From the top: the daily card (money mode) under the top bar, the score panel, restart, and
  // one row of round buttons, all above the banner strip at the bottom; it fits a 9:16 phone.
  GameObject* body = UI::CreateElement("gameOverBody", view, {1080, 1920});
  body->GetComponent<RectTransform>()->Stretch();
  auto* lift = body->AddComponent<LiftWithout>();
  Image* panel = widgets::MakePanel("panel", body, "ui/panel", {860, 500}, {0, -105});
  GameObject* p = panel->gameObject();
  widgets::MakeText("title", p, "GAME OVER", 92, {800, 130}, {0, 175}, Color::White());
  widgets::MakeText("scoreCaption", p, "SCORE", 48, {600, 60}, {0, 85}, Color(1, 1, 1, 0.75f));
  gm->gameOverSocreLbl = widgets::MakeText("gameOverSocreLbl", p, "0", 150, {600, 180}, {0, -20}, Color::White());
  gm->gameOverStageLbl = widgets::MakeText("gameOverStageLbl", p, "Level 1", 60, {600, 80}, {0, -128}, kGold);
  Image* best = widgets::MakeImage("newBestScore", p, "ui/star", {130, 130}, {265, -5});
  best->raycastTarget = false;
  widgets::MakeText("label", best->gameObject(), "NEW BEST!", 36, {240, 56}, {0, -95}, kGold);
  best->gameObject()->SetActive(false);
  gm->newBestScore = best->gameObject()->ref();
  Text* bestLine = widgets::MakeText("bestScore", p, "", 40, {600, 56}, {0, -190}, Color(1, 1, 1, 0.8f));
  gm->gameOverBestLbl = bestLine;

  Button* restart = widgets::MakeArtButton("restartBtn", body, "ui/button_green", "RESTART", {600, 170}, {0, -455});
  restart->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->RestartGame();
  });
  GameObject* row = UI::CreateElement("buttonRow", body, {920, 170}, {0, -650});
  row->AddComponent<CenterRow>()->pitch = 230;
  Button* home = IconButton("homeBtn", row, "ui/home", "ui/button_blue", {0, 0}, "");
  home->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->BackToHome();
  });
  Button* shop = IconButton("shopBtn", row, "ui/shop", "ui/button_orange", {0, 0}, "");
  shop->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->OpenShop();
  });
  Button* settings = IconButton("settingsBtn", row, "ui/settings", "ui/button_blue", {0, 0}, "");
  settings->onClick.AddListener([] {
    if (GamePlayManager::instance) GamePlayManager::instance->SettingClick();
  });
  // The lucky draw (money mode only) closes the row; without it the row centres on three.
  Button* lucky = IconButton("luckyDrawBtn", row, "ui/lucky", "ui/button_red", {0, 0}, "");
  gm->luckyDrawBtn = lucky;

  // The daily reward card of money mode, shown (and refreshed) when the panel opens.
  GameSceneRewards rewards = GameSceneRewards::Attach(canvas, view, {0, 450});
  if (rewards.daily) {
    GameObject* daily = rewards.daily->gameObject();
    // Between the top bar and the score, as large as that room allows: its cells stay big
    // enough to tap (164 units apiece at full size).
    daily->transform().SetLocalScale({0.76f, 0.76f});
    daily->SetActive(false);
    gm->dailyRewardCtrl = daily->ref();
    lift->card = daily->ref();
  }
  // The money effects: one for each paid apple, one that flies the stage's money home.
  if (rewards.small) gm->moneyEffect = rewards.small->gameObject()->ref();
  if (rewards.big) gm->moneyBigEffect = rewards.big->gameObject()->ref();
  // The cross-promotion widget takes the banner's strip at the bottom: the panel hides the banner
  // whenever it shows the widget, and every other place is taken by the top bar's pills, the
  // daily card and the panel itself.
  GameObject* recommend = UI::CreateElement("recommendObj", view, {kGameOverWidgetScale * 860, kGameOverWidgetScale * 220},
                                            {0, 28}, {0.5f, 0.f});
  recommend->SetActive(false);
  gm->recommendObj = recommend->ref();
  view->SetActive(false);
  gm->gameOverView = view->ref();
}

BGCtrl* AttachBackground(GameObject* obj, const std::string& normal, const std::string& boss) {
  auto* bg = obj->AddComponent<BGCtrl>();
  bg->bgSpr = {Assets::LoadSprite(normal), Assets::LoadSprite(boss)};
  if (auto* sr = obj->GetComponent<SpriteRenderer>()) bg->bgRenderer = sr;
  if (auto* img = obj->GetComponent<Image>()) bg->bgImage = img;
  return bg;
}

}  // namespace core
