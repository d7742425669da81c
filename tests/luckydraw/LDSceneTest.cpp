// The lucky-draw scene played through its buttons and the pointer: tabs, the slot machine and the
// wheel animating a prize decided before they move, the reward panel crediting it, and a scratch
// card rubbed with real strokes.
#include <cmath>

#include "core/GeneralFunction.h"
#include "engine/Input.h"
#include "luckydraw/LDItems.h"
#include "luckydraw/ScratchMask.h"
#include "luckydraw/SlotMachine.h"
#include "luckydraw/SpinWheel.h"
#include "core/GameLinks.h"
#include "scenes/HomeScene.h"
#include "tests/luckydraw/LDFixture.h"

using namespace ldtest;
using namespace engine;

namespace {

class LDScene : public LDTest {
 protected:
  LuckyDrawMenu* menu() { return LuckyDrawMenu::sInstance; }
  // Confirms the reward panel once it shows (as a player would, after reading it).
  void ConfirmReward() {
    ASSERT_TRUE(eng->RunUntil([] { return LDGetRewardPanel::sInstance && LDGetRewardPanel::sInstance->IsShown(); }, 8));
    ASSERT_TRUE(Click("okBtn"));
  }
  // One stroke of the pointer across the layer, in canvas units, a step a frame.
  void Stroke(RectTransform* rt, float yShare, int steps = 16) {
    Rect r = rt->screenRect();
    Vec2 a = UI::ScreenToCanvas({r.x, r.y}), b = UI::ScreenToCanvas({r.x + r.w, r.y + r.h});
    auto at = [&](float t) { return Vec2{a.x + (b.x - a.x) * (0.03f + 0.94f * t), a.y + (b.y - a.y) * yShare}; };
    InputScript::Down(*eng, at(0));
    eng->RunFrames(1);
    for (int i = 1; i < steps; ++i) {
      InputScript::Move(*eng, at(float(i) / float(steps)));
      eng->RunFrames(1);
    }
    InputScript::Up(*eng, at(1));
    eng->RunFrames(2);
  }
};

TEST_F(LDScene, TheSceneOpensOnItsDefaultPage) {
  OpenScene(-1);
  EXPECT_EQ(menu()->selPartIndex, 2);  // no choice: the scratch cards
  EXPECT_TRUE(Visible("card0"));
  EXPECT_EQ(LuckyDrawMenu::sFirstShow, 1);
  OpenScene(0);
  EXPECT_EQ(menu()->selPartIndex, 0);
  EXPECT_TRUE(Visible("lhjGamePanel"));
  EXPECT_FALSE(Visible("zzpGamePanel"));
  EXPECT_EQ(menu()->lhjGamePanel->useCountText->text(), "10/10");
  EXPECT_TRUE(Visible("freeText"));
}

TEST_F(LDScene, ASlotSpinShowsThePrizeDrawnBeforeItAndCreditsIt) {
  OpenScene(0);
  SlotMachine* sm = menu()->lhjGamePanel.get();
  const int prize = sm->rewardID;
  const auto symbols = sm->resultIconList;
  ASSERT_EQ(symbols.size(), 3u);
  const bool threeOfAKind = symbols[0] == symbols[1] && symbols[1] == symbols[2];
  EXPECT_EQ(threeOfAKind, CLHJItem::GetRewardFaceID(prize) <= 4);
  ASSERT_TRUE(Click("startGameBtn"));
  ASSERT_TRUE(sm->IsSpin());
  // While the reels run: a second press, a tab and the home button do nothing.
  ASSERT_TRUE(Click("startGameBtn"));
  ASSERT_TRUE(Click("zzpBtn"));
  ASSERT_TRUE(Click("homeBtn"));
  EXPECT_EQ(LuckyDrawCtrl::Instance().GetLHJGameCount(), 9);
  EXPECT_EQ(menu()->selPartIndex, 0);
  EXPECT_EQ(eng->scenes().activeScene(), "LuckyDrawScene");
  // The reels stop in order, each on its symbol.
  std::vector<double> stopped(3, -1);
  eng->RunUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (stopped[size_t(i)] < 0 && !sm->columns[size_t(i)]->spinning) stopped[size_t(i)] = Time::time();
    return !sm->IsSpin();
  }, 6);
  EXPECT_LT(stopped[0], stopped[1]);
  EXPECT_LT(stopped[1], stopped[2]);
  ASSERT_TRUE(LDGetRewardPanel::sInstance->IsShown());
  EXPECT_EQ(LDGetRewardPanel::sInstance->shownRewardID, prize);
  // The prize counted once and reported to the service as its own event number.
  EXPECT_EQ(Prefs::GetInt("ld_life_rewardpool_count" + std::to_string(prize)), 1);
  SettleAnswers();
  auto credits = LuckyCredits();
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].event, prize);
  EXPECT_EQ(credits[0].status, "answered");
  ConfirmReward();
  // The shown prize was cleared and the next one drawn at once.
  EXPECT_EQ(Prefs::GetInt("lhj_last_reward_id"), sm->rewardID);
  EXPECT_GE(sm->rewardID, 19);
  EXPECT_EQ(sm->useCountText->text(), "9/10");
}

TEST_F(LDScene, ReelsLandOnTheSymbolsOfThePrize) {
  OpenScene(0);
  SlotMachine* sm = menu()->lhjGamePanel.get();
  for (int play = 0; play < 2; ++play) {
    const auto symbols = sm->resultIconList;
    ASSERT_TRUE(Click("startGameBtn"));
    ASSERT_TRUE(eng->RunUntil([&] { return !sm->IsSpin(); }, 6));
    for (int i = 0; i < 3; ++i) {
      Column* c = sm->columns[size_t(i)].get();
      // The reel ends where its result sits in the window.
      Image* shown = nullptr;
      for (auto& r : c->imagePoolList)
        if (r && std::fabs(r->transform().localPosition().y + c->transform().localPosition().y) < 1) shown = r.get();
      ASSERT_NE(shown, nullptr) << "reel " << i;
      EXPECT_EQ(shown->sprite, sm->itemSprs[size_t(symbols[size_t(i)])]) << "reel " << i;
    }
    ConfirmReward();
  }
}

TEST_F(LDScene, ThePaidPlaysAskForAVideoFirst) {
  Prefs::SetInt("lhj_game_count", 8);
  OpenScene(0);
  EXPECT_TRUE(Visible("watchAdText"));
  EXPECT_FALSE(Visible("freeText"));
  ASSERT_TRUE(Click("startGameBtn"));
  SlotMachine* sm = menu()->lhjGamePanel.get();
  EXPECT_FALSE(sm->IsSpin());  // the video comes first
  EXPECT_EQ(LuckyDrawCtrl::Instance().GetLHJGameCount(), 8);
  // Watched to the end: the reels start (a press while no video is ready only tells so).
  double lastPress = Time::time();
  ASSERT_TRUE(eng->RunUntil([&] {
    if (GameObject* close = UI::FindActiveByName("adCloseBtn")) {
      Transform* cd = close->parentObject()->transform().Find("adCountdown");
      Text* t = cd ? cd->gameObject()->GetComponent<Text>() : nullptr;
      if (!(t && t->text().rfind("Reward in", 0) == 0)) InputScript::Click(*eng, "adCloseBtn");
    } else if (!sm->IsSpin() && Time::time() - lastPress > 2) {
      EXPECT_EQ(LuckyDrawCtrl::Instance().GetLHJGameCount(), 8);
      InputScript::Click(*eng, "startGameBtn");
      lastPress = Time::time();
    }
    return sm->IsSpin();
  }, 60));
  EXPECT_EQ(LuckyDrawCtrl::Instance().GetLHJGameCount(), 7);
}

TEST_F(LDScene, WithNoPrizeLeftTheMachineRefusesToPlay) {
  OpenScene(1);
  UseTable({{33, {1, 1}}});
  ASSERT_TRUE(Click("lhjBtn"));
  SlotMachine* sm = menu()->lhjGamePanel.get();
  ASSERT_EQ(sm->rewardID, -1);
  ASSERT_TRUE(Click("startGameBtn"));
  EXPECT_FALSE(sm->IsSpin());
  EXPECT_EQ(LuckyDrawCtrl::Instance().GetLHJGameCount(), 10);
  // After the day's last play: the countdown and the grey button.
  Prefs::SetInt("lhj_game_count", 0);
  sm->ResetGame();
  eng->RunFrames(2);
  EXPECT_TRUE(Visible("GreyBtn"));
  EXPECT_TRUE(Visible("nextTimeText"));
  EXPECT_EQ(sm->nextTimeText->text().size(), 8u);  // hh:mm:ss
}

TEST_F(LDScene, TheWheelStopsOnASectorOfThePrize) {
  OpenScene(1);
  SpinWheel* w = menu()->zzpGamePanel.get();
  for (int play = 0; play < 2; ++play) {  // the two free plays before the first paid one
    const int prize = w->rewardID;
    const int sector = w->resultIndex;
    EXPECT_EQ(w->faceRewardList[size_t(sector)], CZZPItem::GetRewardFaceID(prize));
    ASSERT_TRUE(Click("startGameBtn"));
    ASSERT_TRUE(w->IsSpin());
    ASSERT_TRUE(Click("lhjBtn"));
    ASSERT_TRUE(Click("homeBtn"));
    EXPECT_EQ(menu()->selPartIndex, 1);
    EXPECT_EQ(eng->scenes().activeScene(), "LuckyDrawScene");
    ASSERT_TRUE(eng->RunUntil([&] { return !w->IsSpin(); }, 12));
    // The chosen sector stands where sector 0 stands at rest, under the pointer.
    float a = std::fmod(w->WheelAngle() + 18.f * float(sector), 360.f);
    EXPECT_NEAR(std::min(a, 360.f - a), 0, 1e-3) << "sector " << sector;
    GameObject* s = w->rewardItemList[size_t(sector)].get();
    EXPECT_NEAR(std::fmod(std::fabs(s->transform().rotation()) + 0.5f, 360.f) - 0.5f, 0, 1e-2);
    EXPECT_EQ(LDGetRewardPanel::sInstance->shownRewardID, prize);
    ConfirmReward();
  }
  EXPECT_EQ(LuckyDrawCtrl::Instance().GetZZPGameCount(), 8);
}

TEST_F(LDScene, AScratchCardPaysOnceItsCoverIsMostlyGone) {
  OpenScene(2);
  GGKPanel* panel = menu()->ggkGamePanel.get();
  ASSERT_TRUE(Click("card0"));
  ASSERT_TRUE(panel->IsSpin());
  EXPECT_FALSE(Visible("bottomPart"));  // the tab bar and home make room for the card
  ScratchCard* card = panel->scratchCard.get();
  ScratchMask* mask = card->scratchMask.get();
  RectTransform* rt = card->maskImage->GetComponent<RectTransform>();
  const int row = card->rewardID;
  // Row by row until the cover passes the threshold: the card pays exactly then.
  float y = 0.07f;
  while (!card->rewardCollected) {
    ASSERT_LT(y, 1.2f) << "the strokes never cleared enough";
    const float before = mask->ClearedShare();
    EXPECT_FALSE(LDGetRewardPanel::sInstance->IsShown());
    Stroke(rt, std::min(y, 0.97f));
    EXPECT_GT(mask->ClearedShare(), before) << "a stroke cleared nothing";
    y += 0.14f;
  }
  EXPECT_GT(mask->ClearedShare(), ScratchMask::kPayShare);
  EXPECT_TRUE(LDGetRewardPanel::sInstance->IsShown());
  EXPECT_EQ(LDGetRewardPanel::sInstance->shownRewardID, row);
  ConfirmReward();
  // More rubbing and closing pay nothing more.
  card->ShowRewards();
  ASSERT_TRUE(Click("closeBtn"));
  SettleAnswers();
  auto credits = LuckyCredits();
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].event, row);
  EXPECT_EQ(Prefs::GetInt("ggk_today_use_count"), 1);
  EXPECT_EQ(Prefs::GetInt("ggk_is_used_1"), 1);
  EXPECT_FALSE(panel->IsSpin());
  EXPECT_FALSE(Visible("card0"));
  EXPECT_TRUE(Visible("card1"));
  EXPECT_TRUE(Visible("bottomPart"));
}

TEST_F(LDScene, ClosingACardCollectsItOnlyOnceScratchingHasBegun) {
  OpenScene(2);
  GGKPanel* panel = menu()->ggkGamePanel.get();
  ASSERT_TRUE(Click("card0"));
  ScratchCard* card = panel->scratchCard.get();
  ScratchMask* mask = card->scratchMask.get();
  // Ten pixels at a corner: closing returns the card to the list untouched.
  mask->scratchRadius = 0;
  for (int i = 0; i < 10; ++i) mask->Scratch(i, 0);
  EXPECT_FALSE(card->IsDoing());
  ASSERT_TRUE(Click("closeBtn"));
  EXPECT_FALSE(panel->IsSpin());
  EXPECT_TRUE(Visible("card0"));
  ASSERT_TRUE(Click("card0"));
  card = panel->scratchCard.get();
  mask = card->scratchMask.get();
  mask->scratchRadius = 0;
  for (int i = 0; i < 11; ++i) mask->Scratch(i, 0);
  EXPECT_TRUE(card->IsDoing());
  ASSERT_TRUE(Click("closeBtn"));  // collects at once and stays on the card
  EXPECT_TRUE(card->rewardCollected);
  EXPECT_TRUE(LDGetRewardPanel::sInstance->IsShown());
  EXPECT_TRUE(panel->IsSpin());
}

TEST_F(LDScene, TheAllowanceOfThreeCardsIsRenewedByAVideo) {
  Prefs::SetInt("ggk_today_use_count", 3);
  OpenScene(2);
  ASSERT_TRUE(Click("card0"));
  EXPECT_TRUE(Visible("unlockPanel"));
  EXPECT_FALSE(menu()->ggkGamePanel->IsSpin());
  ASSERT_TRUE(Click("thanksBtn"));
  EXPECT_FALSE(Visible("unlockPanel"));
  // Three covers left: no countdown; two left: the countdown follows them.
  auto& ctrl = LuckyDrawCtrl::Instance();
  const int n = int(ctrl.ggkRewardList.size());
  for (int i = 0; i < n - 3; ++i) ctrl.UsedGGKCard(i);
  menu()->ggkGamePanel->UpdateList();
  eng->RunFrames(2);
  EXPECT_EQ(menu()->ggkGamePanel->ShownCovers(), 3);
  EXPECT_FALSE(Visible("nextTimeCard"));
  ctrl.UsedGGKCard(n - 3);
  menu()->ggkGamePanel->UpdateList();
  eng->RunFrames(2);
  EXPECT_TRUE(Visible("nextTimeCard"));
}

TEST_F(LDScene, PrizesShowTheirAmountInDigitsAndFlyToTheirBalance) {
  OpenScene(2);
  LDGetRewardPanel* p = LDGetRewardPanel::sInstance;
  p->ShowReward(19, 1, 0.4f);
  EXPECT_EQ(p->moneyDigit->Glyphs(), (std::vector<std::string>{"0", "point", "4"}));
  EXPECT_TRUE(Visible("moneyPart"));
  p->ShowReward(25, 2, 20000);
  EXPECT_EQ(p->coinDigit->Glyphs(), (std::vector<std::string>{"2", "0", "dot", "0", "0", "0"}));
  EXPECT_FALSE(Visible("moneyPart"));
  DigitSpr* d = p->coinDigit.get();
  d->SetNumber(5);
  EXPECT_EQ(d->Glyphs(), (std::vector<std::string>{"5"}));
  d->SetNumber(100000);
  EXPECT_EQ(d->Glyphs(), (std::vector<std::string>{"1", "0", "0", "dot", "0", "0", "0"}));
  // OK after coins: the effect flies to the coin balance and is gone once there.
  ASSERT_TRUE(Click("okBtn"));
  LDMoneyPanel* money = LDMoneyPanel::sInstance;
  ASSERT_EQ(money->flying, 1);
  GameObject* fx = UI::FindActiveByName("flyEffect");
  ASSERT_NE(fx, nullptr);
  const Vec2 coin = money->coinBtn->GetComponent<RectTransform>()->canvasPosition();
  const float d0 = (fx->GetComponent<RectTransform>()->canvasPosition() - coin).Length();
  eng->RunFrames(20);
  EXPECT_LT((fx->GetComponent<RectTransform>()->canvasPosition() - coin).Length(), d0 * 0.2f);
  ASSERT_TRUE(eng->RunUntil([&] { return money->flying == 0; }, 5));
  EXPECT_EQ(UI::FindActiveByName("flyEffect"), nullptr);
}

TEST_F(LDScene, GoingHomeShowsTheTopBarAgain) {
  GeneralFunction* bar = GeneralFunction::Create(nullptr);
  bar->DestroySelf();
  bool homeLoaded = false;
  eng->scenes().Register("HomeScene", 0, [&] { homeLoaded = true; });
  OpenScene(0);
  ASSERT_TRUE(Click("homeBtn"));
  EXPECT_TRUE(homeLoaded);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
}

TEST_F(LDScene, HomeOffersTheLuckyDrawOnceAfterAGame) {
  scenes::RegisterHomeScene();
  Prefs::SetInt("newbie_show", 0);
  Prefs::SetInt("first_reward", 1);
  // The first home showing of a run: the lucky-draw buttons, no random draw.
  ASSERT_TRUE(eng->scenes().LoadSceneNow("HomeScene"));
  eng->RunSeconds(1);
  EXPECT_EQ(eng->scenes().activeScene(), "HomeScene");
  EXPECT_TRUE(Visible("ldGridObj"));
  // Back from a game through its home button: the home screen opens a lucky-draw game by itself.
  GameLinks::Get().prepareHomeFromGame();
  EXPECT_EQ(LuckyDrawMenu::sFirstShow, 0);
  ASSERT_TRUE(eng->scenes().LoadSceneNow("HomeScene"));
  eng->RunSeconds(1);
  EXPECT_EQ(eng->scenes().activeScene(), "LuckyDrawScene");
  EXPECT_EQ(LuckyDrawMenu::sFirstShow, 1);
  ASSERT_TRUE(Click("homeBtn"));
  eng->RunSeconds(1);
  EXPECT_EQ(eng->scenes().activeScene(), "HomeScene");  // and not again in this run
  // The home buttons open their pages.
  ASSERT_TRUE(Click("zzpBtn"));
  eng->RunSeconds(0.5);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->selPartIndex, 1);
}

// The rub-off layer on its own: the brush, the count and the threshold.
class Mask : public LDTest {
 protected:
  ScratchMask* Make(int w, int h, int r) {
    GameObject* o = UI::CreateElement("mask", UI::CreateCanvas("c"), {float(w), float(h)});
    auto* m = o->AddComponent<ScratchMask>();
    m->SetupSize(w, h, r);
    m->onCleared = [this] { ++paid; };
    m->OnScratch.AddListener([this] { ++events; });
    return m;
  }
  bool Cleared(ScratchMask* m, int x, int y) {
    auto px = m->maskTexture()->GetPixels32();
    return px[size_t(x + y * m->width())].a == 0;
  }
  int paid = 0, events = 0;
};

TEST_F(Mask, ThreeQuartersClearedDoesNotPayOneMorePixelDoes) {
  ScratchMask* m = Make(40, 50, 0);  // a one-pixel brush
  for (int i = 0; i < 1500; ++i) m->Scratch(i % 40, i / 40);
  EXPECT_FLOAT_EQ(m->ClearedShare(), 0.75f);
  EXPECT_EQ(paid, 0);
  m->Scratch(0, 49);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(m->scratchedPixels(), 1501);
}

TEST_F(Mask, TheBrushIsADiscClippedToTheLayer) {
  ScratchMask* m = Make(300, 300, 90);
  m->Scratch(150, 150);
  EXPECT_TRUE(Cleared(m, 240, 150));
  EXPECT_TRUE(Cleared(m, 150, 240));
  EXPECT_TRUE(Cleared(m, 214, 214));   // j = 64 = ceil(sqrt(90^2 - 64^2))
  EXPECT_FALSE(Cleared(m, 215, 215));
  EXPECT_FALSE(Cleared(m, 241, 150));
  // Half outside: only the inside half is cleared, and nothing breaks.
  ScratchMask* edge = Make(100, 100, 20);
  edge->Scratch(-5, 50);
  EXPECT_TRUE(Cleared(edge, 0, 50));
  EXPECT_TRUE(Cleared(edge, 14, 50));
  EXPECT_FALSE(Cleared(edge, 16, 50));
  EXPECT_GT(edge->scratchedPixels(), 0);
  edge->Scratch(-500, -500);  // wholly outside: nothing
  // Over cleared pixels: no event, no upload.
  const int uploads = m->uploads(), ev = events;
  m->Scratch(150, 150);
  EXPECT_EQ(m->uploads(), uploads);
  EXPECT_EQ(events, ev);
}

TEST_F(Mask, AFastStrokeIsFilledAlongACurve) {
  GameObject* canvas = UI::CreateCanvas("strokeCanvas");
  GameObject* o = UI::CreateElement("layer", canvas, {1080, 1920});
  o->GetComponent<RectTransform>()->Stretch();
  auto* l = o->AddComponent<UITouchListener>();
  std::vector<size_t> lists;
  int points = 0;
  l->OnTouch.AddListener([&](int, int, int) { ++points; });
  l->OnTouchList.AddListener([&](const std::vector<Vec2>& pts) { lists.push_back(pts.size()); });
  eng->RunFrames(1);
  // The screen is half the canvas: 200 canvas units are 100 screen units.
  InputScript::Down(*eng, {200, 900});
  eng->RunFrames(1);
  InputScript::Move(*eng, {400, 900});
  eng->RunFrames(1);
  EXPECT_TRUE(lists.empty());  // the first held frame stamps the point
  EXPECT_EQ(points, 2);
  InputScript::Move(*eng, {600, 900});
  eng->RunFrames(1);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], 7u);  // 100 units / radius 15: six segments
  InputScript::Move(*eng, {600.5f, 900});  // a slow move: the current point only
  eng->RunFrames(1);
  EXPECT_EQ(lists.size(), 1u);
  EXPECT_EQ(points, 3);
  auto curve = UITouchListener::Beizier({0, 0}, {10, 0}, {20, 10}, 4);
  ASSERT_EQ(curve.size(), 5u);
  EXPECT_FLOAT_EQ(curve.front().x, 10);
  EXPECT_FLOAT_EQ(curve.back().y, 10);
}

}  // namespace
