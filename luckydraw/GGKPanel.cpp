/*
 * Runs the scratch card page of the lucky draw. The panel lays out a cover for each unused entry
 * of the controller's reward list; a tap on one builds a ScratchCard with its icon cells, and
 * ShowRewards marks that card used and passes its pool row to the menu's reward panel. The card's
 * index in the reward list ties all this together: it picks reward, face and theme and is the key
 * of the used marks. Closing the open card brings back the covers through UpdateList.
 */
#include "luckydraw/GGKPanel.h"

#include <algorithm>
#include <cstdio>

#include "ads/AdCtrl.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Texture.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "luckydraw/ScratchMask.h"
#include "shell/Widgets.h"

using namespace engine;

LDResCtrl* LDResCtrl::sInstance = nullptr;
GGKPanel* GGKPanel::sInstance = nullptr;
int GGKPanel::scratchR = 90;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GGKPanel", [] {
  LDResCtrl::sInstance = nullptr;
  GGKPanel::sInstance = nullptr;
  GGKPanel::scratchR = 90;
});
}  // namespace

namespace {
using widgets::Show;
}  // namespace

// ------------------------------------------------------------------------------- art

int LDResCtrl::GetThemeMainIcon(int theme) { return CThemeData::GetThemeMainIcon(theme); }
std::vector<int> LDResCtrl::GetGreyIcon(int theme) { return CThemeData::GetGreyIcon(theme); }
namespace {
// Prefix + suffix (written out: g++ 12 warns falsely on a literal added to a temporary string).
std::string Joined(const char* prefix, const std::string& suffix) {
  std::string s(prefix);
  s.append(suffix);
  return s;
}
}  // namespace

std::shared_ptr<Sprite> LDResCtrl::GetThemeIcon(int icon) { return Assets::LoadSprite(Joined("ld/cardIcon", std::to_string(icon))); }
// Themes count from 0 and the art from 1: theme 0 loads "ld/Card1".
std::shared_ptr<Sprite> LDResCtrl::GetThemeCard(int theme) { return Assets::LoadSprite(Joined("ld/Card", std::to_string(theme + 1))); }
std::shared_ptr<Sprite> LDResCtrl::GetDigit(char c) { return Assets::LoadSprite(Joined("ld/digit_", std::string(1, c))); }
std::shared_ptr<Sprite> LDResCtrl::dotSpr() { return Assets::LoadSprite("ld/digit_dot"); }
std::shared_ptr<Sprite> LDResCtrl::pointSpr() { return Assets::LoadSprite("ld/digit_point"); }

// ------------------------------------------------------------------------------- digits

void DigitSpr::Clear() {
  for (auto& r : digitList)
    if (GameObject* o = r.get()) GameObject::Destroy(o);
  // Add places each glyph by the length of this list, so it has to be empty before a new number is
  // drawn.
  digitList.clear();
}

void DigitSpr::Add(const std::shared_ptr<Sprite>& s, const std::string& name) {
  GameObject* g = UI::CreateElement(name, gameObject(), {40, 60});
  auto* img = g->AddComponent<Image>(s);
  img->raycastTarget = false;
  // The sprite's own size replaces the 40 by 60 given at creation.
  img->SetNativeSize();
  g->transform().SetLocalScale({1, 1});
  // The list does not hold this glyph yet, so its length is the glyph's slot: the first lands at
  // 0, the third at twice kAdvance.
  g->transform().SetLocalPosition({kAdvance * float(digitList.size()), 0});
  digitList.push_back(g->ref());
}

// The max with 1 keeps the unsigned subtraction from wrapping when there are no glyphs. Three
// glyphs 40 units apart give a shift of -40 * 2 / 2 = -40.
void DigitSpr::Centre() {
  // Glyphs stand 40 units apart from x = 0; the row is centred on this object.
  const float shift = -kAdvance * float(std::max<size_t>(1, digitList.size()) - 1) / 2.f;
  for (auto& r : digitList)
    if (GameObject* o = r.get()) {
      Vec2 p = o->transform().localPosition();
      if (auto* rt = o->GetComponent<RectTransform>()) rt->anchoredPosition = {shift, 0};
      o->transform().SetLocalPosition(p);
    }
}

void DigitSpr::SetNumber(float n) {
  Clear();
  // Characters other than digits and the decimal point get no glyph and take up no slot.
  for (char c : LDValueText(n)) {
    if (c == '.') Add(LDResCtrl::pointSpr(), "point");
    else if (c >= '0' && c <= '9') Add(LDResCtrl::GetDigit(c), std::string(1, c));
  }
  Centre();
}

void DigitSpr::SetNumber(int n) {
  Clear();
  // The sign is dropped; only the magnitude is drawn.
  std::string d = std::to_string(n < 0 ? -n : n);
  for (size_t i = 0; i < d.size(); ++i) {
    Add(LDResCtrl::GetDigit(d[i]), std::string(1, d[i]));
    const size_t left = d.size() - 1 - i;
    // A grouping dot follows a digit when a multiple of three digits is still to come. For 1234
    // three are left after the 1, which gives 1.234; the test for more than zero prevents a dot
    // after the last digit.
    if (left > 0 && left % 3 == 0) Add(LDResCtrl::dotSpr(), "dot");
  }
  Centre();
}

// Reads the row back as object names, which Add was given: a digit, "point" for the decimal point
// or "dot" for grouping.
std::vector<std::string> DigitSpr::Glyphs() const {
  std::vector<std::string> out;
  for (auto& r : digitList)
    if (GameObject* o = r.get()) out.push_back(o->name());
  return out;
}

// ------------------------------------------------------------------------------- cover

void ThemeCard::UpdateInfo(int k) {
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  cardIndex = k;
  // An index outside the list gives reward -1, and below it face 1, rather than a read past the
  // end.
  rewardID = k >= 0 && k < int(ctrl.ggkRewardList.size()) ? ctrl.ggkRewardList[size_t(k)] : -1;
  faceID = k >= 0 && k < int(ctrl.ggkFaceList.size()) ? ctrl.ggkFaceList[size_t(k)] : 1;
  // Themes repeat when there are more cards than themes: with 3 themes, card 4 takes entry 1.
  // OnClickCard uses the same formula, so the opened card matches its cover.
  themeID = ctrl.ggkThemeList.empty() ? 0 : ctrl.ggkThemeList[size_t(std::max(0, k) % ctrl.ggkThemeList.size())];
  iconID = LDResCtrl::GetThemeMainIcon(themeID);
  Show(moneyIcon, false);
  Show(coinIcon, false);
  // A negative face shows the pool row's own value beside the coin, or 0 when the row is missing.
  // Other faces take their value from the face table, with the money icon up to 9 and the coin
  // above.
  if (faceID < 0) {
    Show(coinIcon, true);
    const CLDRewardPool* row = JsonDataMgr::Row(rewardID);
    if (DigitSpr* d = digitObj.get()) d->SetNumber(row ? row->m_Value : 0.f);
  } else {
    Show(faceID <= 9 ? moneyIcon : coinIcon, true);
    if (DigitSpr* d = digitObj.get()) d->SetNumber(CThemeData::GetFaceValue(faceID));
  }
  if (Image* i = iconImage.get()) i->sprite = LDResCtrl::GetThemeIcon(iconID);
  if (Image* i = cardImage.get()) i->sprite = LDResCtrl::GetThemeCard(themeID);
}

// ------------------------------------------------------------------------------- open card

void ScratchCard::SetRewards(const std::vector<int>& iconList, int row, int cardid) {
  rewardID = row;
  cardIndex = cardid;
  cells = iconList;
  const CLDRewardPool* r = JsonDataMgr::Row(row);
  // Stops at the shorter of the two lists; cells beyond it are left as they were.
  for (size_t i = 0; i < itemImages.size() && i < iconList.size(); ++i) {
    Image* img = itemImages[i].get();
    if (!img) continue;
    const int e = iconList[i];
    GameObject* cell = img->gameObject();
    GameObject* parent = cell->parentObject();
    // The label is not a child of the cell image but a sibling, found by the name "Text" under
    // their common parent.
    Text* label = nullptr;
    if (parent)
      if (Transform* t = parent->transform().Find("Text")) label = t->gameObject()->GetComponent<Text>();
    if (label) label->SetText("");
    // An entry of 0 or less marks the prize cell, which shows the reward and its amount; a
    // positive entry is the id of a theme icon. Without a pool row the prize cell shows a coin and
    // 0.
    if (e <= 0) {
      const bool cash = r && r->IsMoney();
      img->sprite = cash ? moneySpr : coinSpr;
      if (label) label->SetText(cash ? Joined("$", LDValueText(r->m_Value)) : LDValueText(r ? r->m_Value : 0.f));
      // One glow is kept per card: a further prize cell would take it away from the one before.
      if (GameObject* old = rewardBGEffect.get()) GameObject::Destroy(old);
      if (parent) {
        GameObject* bg = UI::CreateElement("rewardBG", parent, {220, 220});
        // Indexes 0, 2, 6 and 8 are the corners of a three by three grid counted by rows; they
        // take the second glow sprite, the other cells the first. With fewer than two sprites
        // loaded the glow has none.
        auto* glow = bg->AddComponent<Image>(iconEffectSpr.size() >= 2 ? iconEffectSpr[(i == 0 || i == 2 || i == 6 || i == 8) ? 1 : 0] : nullptr);
        glow->raycastTarget = false;
        glow->SetNativeSize();
        // Behind the cell and its label.
        cell->transform().SetAsLastSibling();
        if (label) label->transform().SetAsLastSibling();
        rewardBGEffect = bg->ref();
      }
      img->SetNativeSize();
      cell->transform().SetLocalScale({1.3f, 1.3f});
      cell->transform().SetLocalPosition({0, 34});
    } else {
      img->sprite = LDResCtrl::GetThemeIcon(e);
      img->SetNativeSize();
      cell->transform().SetLocalScale({1, 1});
      cell->transform().SetLocalPosition({0, 0});
    }
  }
}

void ScratchCard::ShowRewards() {
  // The prize is paid once per card. Without this flag a second call would count another use and
  // open the reward panel again.
  if (rewardCollected) return;
  LDUpload("ggk_play");
  rewardCollected = true;
  if (RawImage* m = maskImage.get()) m->gameObject()->SetActive(false);
  LuckyDrawCtrl::Instance().AddTodayUseCount();
  // Marked used before the panel reports the prize (see LDGetRewardPanel::ShowReward).
  LuckyDrawCtrl::Instance().UsedGGKCard(cardIndex);
  LuckyDrawMenu::ShowGetRewardPanel(rewardID);
}

// Up to 10 scratched pixels do not count as started, so after a stray touch the card can still be
// closed unused. Once the reward is collected the answer is false, which lets OnClickClose leave
// the card.
bool ScratchCard::IsDoing() const {
  const ScratchMask* m = scratchMask.get();
  return !rewardCollected && m && m->scratchedPixels() > 10;
}

// ------------------------------------------------------------------------------- panel

void GGKPanel::Awake() { sInstance = this; }

void GGKPanel::OnDestroy() {
  // Another panel may have taken over the static pointer by now; it is cleared only while it still
  // names this one.
  if (sInstance == this) sInstance = nullptr;
}

void GGKPanel::Start() {
  // The listeners hold this reference and look it up at each click, so a click after the panel is
  // gone does nothing.
  CompRef<GGKPanel> self(this);
  auto bind = [&](const CompRef<Button>& b, void (GGKPanel::*fn)()) {
    if (Button* btn = b.get())
      btn->onClick.AddListener([self, fn] {
        if (GGKPanel* p = self.get()) (p->*fn)();
      });
  };
  bind(closeBtn, &GGKPanel::OnClickClose);
  bind(unlockBtn, &GGKPanel::OnClickUnlock);
  if (Button* b = thanksBtn.get())
    b->onClick.AddListener([self] {
      if (GGKPanel* p = self.get()) Show(p->unlockPanel, false);
    });
}

bool GGKPanel::IsSpin() const {
  GameObject* v = actionViewPart.get();
  return v && v->activeSelf();
}

int GGKPanel::ShownCovers() const {
  int n = 0;
  for (auto& c : cardList)
    if (ThemeCard* t = c.get(); t && t->gameObject()->activeSelf()) ++n;
  return n;
}

void GGKPanel::UpdateList() {
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  // The covers are rebuilt only when the reward list differs from the one they were made from;
  // otherwise it is enough to hide those used since.
  if (lastRewardList != ctrl.ggkRewardList) {
    RefreshCardList();
    return;
  }
  int shown = 0;
  for (auto& c : cardList) {
    ThemeCard* t = c.get();
    if (!t) continue;
    // Asked by cardIndex, not by place in cardList, because used cards get no cover at a rebuild:
    // if card 0 was used by then, the first cover in the list is card 1.
    const bool on = !ctrl.IsUsedGGKCard(t->cardIndex);
    t->gameObject()->SetActive(on);
    shown += on;
  }
  ShowNextTime(shown < 3);
}

void GGKPanel::RefreshCardList() {
  Show(cardViewPart, true);
  Show(actionViewPart, false);
  for (auto& c : cardList)
    if (ThemeCard* t = c.get()) GameObject::Destroy(t->gameObject());
  cardList.clear();
  lastRewardList.clear();
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  RectTransform* root = cardRoot.get();
  std::string logLine;
  bool first = true;
  for (size_t k = 0; k < ctrl.ggkRewardList.size(); ++k) {
    // Recorded before used cards are skipped, so that this copy equals the controller's whole
    // list. If it lacked them, UpdateList would see a difference and rebuild each time.
    lastRewardList.push_back(ctrl.ggkRewardList[k]);
    logLine.append(" ").append(std::to_string(k)).append(":").append(std::to_string(ctrl.ggkRewardList[k]));
    if (ctrl.IsUsedGGKCard(int(k)) || !root) continue;
    GameObject* cover = InstantiateTemplate(cloneCard, root->gameObject());
    if (!cover) continue;
    cover->SetName("card" + std::to_string(k));
    cover->SetActive(true);
    cover->transform().SetLocalScale({1, 1});
    CompRef<GGKPanel> self(this);
    const int idx = int(k);
    if (auto* b = cover->GetComponent<Button>())
      b->onClick.AddListener([self, idx] {
        if (GGKPanel* p = self.get()) p->OnClickCard(idx);
      });
    auto* tc = cover->GetComponent<ThemeCard>();
    if (tc) {
      tc->UpdateInfo(idx);
      cardList.push_back(tc);
    }
    auto* ani = cover->GetComponent<Animator>();
    if (ani) ani->SetEnabled(false);
    // The first cover made, that of the lowest unused index, is the one whose animator runs; the
    // others were just switched off.
    if (first) {
      first = false;
      if (GameObject* tip = effectTipsObj.get()) {
        tip->transform().SetParent(cover, false);
        tip->transform().SetLocalPosition({0, 0});
        tip->transform().SetLocalScale({1, 1});
        tip->SetActive(true);
      }
      if (ani) ani->SetEnabled(true);
    }
  }
  Log::print("ggk reward" + logLine);
  // Fewer than three covers leave room for the card with the countdown to the next ones.
  ShowNextTime(int(cardList.size()) < 3);
}

void GGKPanel::ShowNextTime(bool show) {
  GameObject* item = nextTimeCard.get();
  if (!item) return;
  item->SetActive(show);
  if (show) {
    if (RectTransform* root = cardRoot.get()) {
      item->transform().SetParent(root->gameObject(), false);
      // Covers made since the last call were appended to the same root, so the countdown card has
      // to be moved behind them again.
      item->transform().SetAsLastSibling();
    }
    // Every list update may ask to show the card; a countdown already under way is kept instead of
    // starting a second one.
    if (!nextTimeTimer_.IsRunning()) nextTimeTimer_ = StartCoroutine(NextTimeRoutine());
  } else {
    if (Text* t = nextTimeText.get()) t->SetText("");
    if (nextTimeTimer_.IsRunning()) StopCoroutine(nextTimeTimer_);
  }
}

Routine GGKPanel::NextTimeRoutine() { return LDNextTimeCountdown(nextTimeText); }

void GGKPanel::OnClickCard(int k) {
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  // Tested before the index, so with the allowance used up a tap on a cover opens the unlock offer
  // and no card.
  if (ctrl.GetGGKTodayUseCount() >= LuckyDrawCtrl::kGGKAllowance) {
    Show(unlockPanel, true);
    return;
  }
  if (k < 0 || k >= int(ctrl.ggkRewardList.size())) return;
  const int row = ctrl.ggkRewardList[size_t(k)];
  // A negative row has no prize to open, and a card already used must not pay again.
  if (row < 0 || ctrl.IsUsedGGKCard(k)) return;
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->PopGGKPanel();
  if (LuckyDrawMenu* m = LuckyDrawMenu::sInstance) m->ShowBtns(false);
  Show(cardViewPart, false);
  Show(actionViewPart, true);
  if (ThemeCard* t = actionShowCard.get()) t->UpdateInfo(k);
  const int theme = ctrl.ggkThemeList.empty() ? 0 : ctrl.ggkThemeList[size_t(k) % ctrl.ggkThemeList.size()];
  std::vector<int> icons = CThemeData::CreateIconList(row, theme);
  // Only one open card exists at a time; the one from the previous tap goes before its successor
  // is made.
  if (ScratchCard* old = scratchCard.get()) GameObject::Destroy(old->gameObject());
  GameObject* parent = actionViewPart.get();
  GameObject* card = InstantiateTemplate(cloneScratchCard, parent);
  if (!card) return;
  card->SetActive(true);
  auto* sc = card->GetComponent<ScratchCard>();
  if (!sc) return;
  // The index travels with the card so that ShowRewards can mark the right one used.
  sc->SetRewards(icons, row, k);
  scratchCard = sc;
}

void GGKPanel::OnClickClose() {
  ScratchCard* sc = scratchCard.get();
  // A card already being scratched is not abandoned: this press goes to FastDoing and the view
  // stays. The covers return on a press made when IsDoing is false.
  if (sc && sc->IsDoing()) {
    sc->FastDoing();
    return;
  }
  if (LuckyDrawMenu* m = LuckyDrawMenu::sInstance) m->ShowBtns(true);
  Show(cardViewPart, true);
  Show(actionViewPart, false);
  // Hides the cover of the card just used, or rebuilds them all if the reward list changed while
  // the card was open.
  UpdateList();
}

void GGKPanel::OnClickUnlock() {
  AdCtrl* ads = AdCtrl::instance();
  if (!ads) {
    // Nothing is reset here and the unlock panel stays open.
    Log::warn("scratch cards: no ad component; the allowance stays used");
    return;
  }
  CompRef<GGKPanel> self(this);
  ads->ShowContinueAds([self] {
    LDUpload("ggk_video");
    // Done whether or not the panel still exists when the callback runs; only hiding the unlock
    // offer needs the panel.
    LuckyDrawCtrl::Instance().ResetGGKTodayUseCount();
    if (GGKPanel* p = self.get()) Show(p->unlockPanel, false);
  });
}
