#include "scenes/PromoLinks.h"

#include "core/GameLinks.h"
#include "core/GamePlayManager.h"
#include "engine/Object.h"
#include "engine/UICanvas.h"
#include "home/HomeLinks.h"
#include "promo/CrossPromotionSdk.h"
#include "promo/CrossPromotionWidget.h"
#include "services/GameMain.h"

using namespace engine;

namespace scenes {

namespace {
CrossPromotionWidget* WidgetOf(GameObject* obj) { return obj ? obj->GetComponent<CrossPromotionWidget>() : nullptr; }
}  // namespace

void LinkHomePromotion() {
  auto& links = HomeLinks::Get();
  // Between the top bar and the title, where nothing else is.
  links.makeRecommendObj = [](GameObject* canvas) -> GameObject* {
    CrossPromotionWidget* w = CrossPromotionWidget::Make(canvas, "recommendObj", {0, -165}, {0.5f, 1.f}, 0.8f);
    return w ? w->gameObject() : nullptr;
  };
  links.recommendUpdateUI = [](GameObject* obj, int showType) {
    if (CrossPromotionWidget* w = WidgetOf(obj)) w->UpdateUI(showType);
  };
  links.recommendHide = [](GameObject* obj) {
    if (CrossPromotionWidget* w = WidgetOf(obj)) w->HideObj();
  };
  links.makeVideoAdObj = [](GameObject* canvas) -> GameObject* {
    VideoCtrl* v = VideoCtrl::Make(canvas);
    return v ? v->gameObject() : nullptr;
  };
  links.isShowVideo = [] { return VideoCtrl::IsShowVideo(); };
}

void LinkGameOverPromotion() {
  GameLinks::Get().showGameOverRecommend = [](bool show) {
    GamePlayManager* gm = GamePlayManager::instance;
    GameObject* slot = gm ? gm->recommendObj.get() : nullptr;
    if (!slot) return;
    // The widget is a child of the slot (its own root, placed inside it).
    CrossPromotionWidget* w = slot->GetComponentInChildren<CrossPromotionWidget>(true);
    if (!w) {
      // The game-over panel's slot gets its widget the first time it is asked to show one.
      if (!show) return;
      GameObject* holder = slot;
      // Scaled to the slot, which the panel's builder sized and placed.
      const auto* rt = holder->GetComponent<RectTransform>();
      const float scale = rt && rt->sizeDelta.x > 0 ? rt->sizeDelta.x / 860.f : 1.f;
      w = CrossPromotionWidget::Make(holder, "recommendWidget", {0, 0}, {0.5f, 0.5f}, scale);
      if (!w) return;
    }
    slot->SetActive(true);
    if (show) w->UpdateUI(2);
    else w->HideObj();
  };
}

void LinkCrossPromotionStart() {
  GameMain::links().startCrossPromotion = [] { CrossPromotionSdk::Instance(); };
}

}  // namespace scenes
