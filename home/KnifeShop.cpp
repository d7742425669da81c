/*
 * Runs the knife shop: a grid of cells, a preview of the highlighted knife, and unlocking for
 * apples or after a rewarded ad. Create builds the tree inactive, fills the shop's fields and
 * activates the root; Awake then registers the shop, and SetupShop makes one cell per listed
 * knife. Taps, purchases and the random draw change the highlighted cell, the stored unlocks or
 * GameManager's values, then call UpdateUI to redraw from them. While unlockingRandom is set, taps
 * on cells, closing and further unlocks are refused.
 */
#include "home/KnifeShop.h"

#include <algorithm>

#include "ads/AdCtrl.h"
#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "core/Knife.h"
#include "core/SoundManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "shell/Widgets.h"
#include "shell/CanvasHelper.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/Toast.h"

using namespace engine;

KnifeShop* KnifeShop::intance = nullptr;

KnifeShop::Links& KnifeShop::links() {
  static Links l;
  return l;
}
// The highlighted cell, which is not necessarily the knife in use: tapping a locked knife moves
// this but leaves GameManager's index alone.
CompRef<ShopItem> KnifeShop::selectedItem;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("KnifeShop", [] {
  KnifeShop::intance = nullptr;
  KnifeShop::selectedItem = {};
});
}  // namespace

namespace {
// Locked knives are drawn as a dark silhouette so the shape teases without showing the colours.
const Color kLockedTint{0.22f, 0.19f, 0.42f, 1};

std::shared_ptr<Sprite> KnifeSprite(const std::shared_ptr<const KnifeTemplate>& t) {
  return t ? Assets::LoadSprite(t->sprite) : nullptr;
}
using widgets::Show;
void ShowPreview(Image* img, const std::shared_ptr<Sprite>& spr, bool show) {
  if (!img) return;
  img->gameObject()->SetActive(show);
  img->sprite = spr;
  if (spr) img->SetNativeSize();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// ShopItem

bool ShopItem::IsUnlocked(int index) {
  // Knife 0 is open without a stored key, so there is always a knife to fall back on.
  if (index == 0) return true;
  return PlayerPrefs::GetInt(kUnlockKeyPrefix + std::to_string(index), 0) == 1;
}

void ShopItem::SetUnlocked(int index, bool on) {
  PlayerPrefs::SetInt(kUnlockKeyPrefix + std::to_string(index), on ? 1 : 0);
}

// There is no separate flag: the highlight image's active state is the selection, and a cell
// without that image never counts as selected.
bool ShopItem::selected() const {
  Image* s = selectIamge.get();
  return s && s->gameObject()->activeSelf();
}

void ShopItem::SetSelected(bool on) {
  if (on) {
    ShopItem* current = KnifeShop::selectedItem.get();
    // Clearing the old cell first keeps a single highlight. The nested call passes false, so it
    // does not touch selectedItem, which the next line overwrites.
    if (current && current != this) current->SetSelected(false);
    KnifeShop::selectedItem = this;
  }
  if (Image* b = bgImage.get()) b->gameObject()->SetActive(!on);
  if (Image* s = selectIamge.get()) s->gameObject()->SetActive(on);
}

void ShopItem::setup(int i, KnifeShop* shop) {
  shopRef = shop;
  index = i;
  knifeRef = (shop && i >= 0 && i < int(shop->shopKnifeList.size())) ? shop->shopKnifeList[size_t(i)] : nullptr;
  if (Image* img = knifeImage.get()) {
    img->sprite = knifeRef ? Assets::LoadSprite(knifeRef->icon) : nullptr;
    AdaptSpr(img);
  }
  UpdateUIColor();
}

void ShopItem::UpdateUIColor() {
  Image* img = knifeImage.get();
  if (!img) return;
  const bool locked = !KnifeUnlock();
  img->SetStateTint(locked ? kLockedTint : Color::White());
  // The lock overlay is found by position, so it has to stay the first child of the knife image.
  if (Transform* lock = img->transform().GetChild(0)) lock->gameObject()->SetActive(locked);
}

void ShopItem::AdaptSpr(Image* img) {
  if (!img || !img->sprite) return;
  img->SetNativeSize();
  auto* rt = img->GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 s = rt->sizeDelta;
  if (s.x <= 0 || s.y <= 0) return;
  // Shrinks to fit 140 x 130 with one factor for both axes, and never enlarges. A 200 x 520 sprite
  // gets min(1, 0.7, 0.25) = 0.25 and ends up 50 x 130.
  float f = std::min({1.f, 140.f / s.x, 130.f / s.y});
  rt->sizeDelta = {s.x * f, s.y * f};
}

void ShopItem::Start() {
  // A second listener would run OnClick twice per tap, and the second run would take the fresh
  // highlight for a confirming tap and close the shop.
  if (bound_) return;
  bound_ = true;
  if (auto* b = GetComponent<Button>()) b->onClick.AddListener([this] { OnClick(); });
}

// The first tap on an unlocked knife highlights it and puts it in use; a tap on it while
// highlighted also closes the shop. A locked knife is only highlighted and previewed.
void ShopItem::OnClick() {
  KnifeShop* shop = shopRef.get();
  if (shop && shop->unlockingRandom) return;
  SoundManager* sm = SoundManager::instance;
  if (shop && shop->building()) sm = nullptr;  // the shop picking its first cell makes no sound
  // Has to be tested before SetSelected below, or the first tap on an unlocked knife would already
  // count as the confirming one.
  if (KnifeUnlock() && selected()) {
    if (shop) shop->CloseShop();
    if (sm) sm->PlaySingle(confirmKnifeSfx);
  }
  if (!selected()) {
    SetSelected(true);
    if (!KnifeUnlock() && sm) sm->PlaySingle(lockKnifesfx);
  }
  if (KnifeUnlock()) {
    GameManager::SetSelectedKnifeIndex(index);
    if (sm) sm->PlaySingle(unlockKnifesfx);
  }
  if (shop) shop->UpdateUI();
}

// ---------------------------------------------------------------------------------------------
// KnifeShop

std::vector<std::shared_ptr<const KnifeTemplate>> KnifeShop::DefaultKnifeList() {
  std::vector<std::shared_ptr<const KnifeTemplate>> v;
  // A knife's place in this list is also its cell index, the suffix of its unlock key and the
  // stored choice. Reordering the list would hand players' unlocks to other knives.
  for (int i = 0; i < KnifeTemplate::kShopCount; ++i) v.push_back(KnifeTemplate::Shop(i));
  return v;
}

void KnifeShop::Awake() {
  // Registering at creation (not a frame later) lets the home menu, which starts in the same
  // frame as the scene is built, find the shop and refresh it.
  Register();
}

void KnifeShop::Register() {
  if (setUp_) return;
  // Returns before setUp_ is set, so an idle copy can still register by a later call once the live
  // shop is gone.
  if (intance && intance != this) return;  // a live shop is registered: this copy stays idle
  intance = this;
  setUp_ = true;
  SetupShop();
}

void KnifeShop::OnDestroy() {
  // An idle copy that is destroyed must not clear the live shop's pointer and selection.
  if (intance == this) {
    intance = nullptr;
    selectedItem = {};
  }
}

ShopItem* KnifeShop::ItemAt(int i) const {
  if (i < 0 || i >= int(shopItems.size())) return nullptr;
  return shopItems[size_t(i)].get();
}

bool KnifeShop::IsShowing() const {
  GameObject* p = shopUIParent.get();
  return p && p->activeSelf();
}

void KnifeShop::SetupShop() {
  GameObject* parent = shopPageContent.get();
  if (!parent) Log::warn("KnifeShop: no grid parent; the cells are not built");
  for (int i = 0; parent && i < int(shopKnifeList.size()); ++i) {
    GameObject* cell = InstantiateTemplate(cellTemplate, parent);
    ShopItem* item = cell ? cell->GetComponent<ShopItem>() : nullptr;
    if (!item) {
      Log::error("KnifeShop: the cell template made no shop cell; the grid stops at", i);
      if (cell) GameObject::Destroy(cell);
      // Stopping, rather than skipping the cell, keeps shopItems[i] the cell of knife i, which
      // ItemAt and the stored index depend on.
      break;
    }
    cell->SetName(std::to_string(i));
    item->setup(i, this);
    shopItems.push_back(item);
  }
  int chosen = GameManager::SelectedKnifeIndex();
  // Checked against the cells actually built, so an empty or shortened grid also falls back to
  // knife 0. A stored 7 whose knife is still locked becomes 0 as well.
  if (chosen < 0 || chosen >= int(shopItems.size()) || !ShopItem::IsUnlocked(chosen)) {
    if (!shopItems.empty()) Log::warn("KnifeShop: stored knife", chosen, "is not an unlocked knife; knife 0 is chosen");
    chosen = 0;
    GameManager::SetSelectedKnifeIndex(0);
  }
  building_ = true;
  // Reuses the tap path to highlight the cell, store the choice and refresh the page. The new cell
  // is not highlighted yet, so this cannot act as a confirming tap.
  if (ShopItem* item = ItemAt(chosen)) item->OnClick();
  else UpdateUI();
  building_ = false;
  if (auto* layout = parent ? parent->GetComponent<widgets::GridLayout>() : nullptr) layout->Apply();
}

void KnifeShop::ShowShop() {
  Show(shopUIParent, true);
  Show(bg, true);
  ShopItem* chosen = ItemAt(GameManager::SelectedKnifeIndex());
  // The player may have closed the shop with a locked knife highlighted; reopening returns the
  // highlight to the knife in use. UpdateUI follows so that the preview shows the same knife.
  if (chosen && !chosen->selected()) chosen->SetSelected(true);
  UpdateUI();
}

void KnifeShop::CloseShop() {
  if (unlockingRandom) return;
  Show(shopUIParent, false);
}

int KnifeShop::UnlockedCount() const {
  int n = 0;
  // Counts stored unlocks over the knife list, not the cells, so the total is right even if the
  // grid was cut short.
  for (int i = 0; i < int(shopKnifeList.size()); ++i)
    if (ShopItem::IsUnlocked(i)) ++n;
  return n;
}

// Shows two knives that may differ: the previews follow the highlighted cell, while the template
// and the link below follow the stored choice. Call it after changing apples, unlocks or the
// highlight, since it reads them afresh.
void KnifeShop::UpdateUI() {
  ShopItem* sel = selectedItem.get();
  if (sel) {
    auto spr = KnifeSprite(sel->knifeRef);
    const bool unlocked = sel->KnifeUnlock();
    ShowPreview(selectedKnifeImageUnlock.get(), spr, unlocked);
    ShowPreview(selectedKnifeImageUnlock2.get(), spr, unlocked);
    ShowPreview(selectedKnifeImageLock.get(), spr, !unlocked);
  }
  const int total = int(shopKnifeList.size());
  const int unlocked = UnlockedCount();
  if (Text* t = unlockKnifeCounterLbl.get()) t->SetText(std::to_string(unlocked) + "/" + std::to_string(total));
  const bool allUnlocked = unlocked >= total;
  if (Button* b = unlockNowBtn.get()) b->interactable = !allUnlocked;
  if (Button* b = unlockRandomBtn.get()) {
    b->interactable = !allUnlocked;
    b->gameObject()->SetActive(!allUnlocked);
  }
  const int chosen = GameManager::SelectedKnifeIndex();
  if (chosen >= 0 && chosen < total) {
    GameManager::selectedKnifeTemplate = shopKnifeList[size_t(chosen)];
    // The link is optional; with nothing registered, only the template is updated.
    if (links().showChosenKnife) links().showChosenKnife(KnifeSprite(shopKnifeList[size_t(chosen)]));
  }
  if (Text* t = appleLbl.get()) t->SetText(std::to_string(GameManager::Apple()));
}

void KnifeShop::PlaySfx(const std::shared_ptr<AudioClip>& clip) {
  if (SoundManager* sm = SoundManager::instance) sm->PlaySingle(clip);
}

void KnifeShop::UnlockKnife() {
  if (unlockingRandom) return;
  // Comes before the other checks, so a player short of apples gets this message even on an
  // unlocked knife. Exactly UnlockPrice apples is enough and leaves 0.
  if (GameManager::Apple() < UnlockPrice) {
    Toast::Show("Opps! Don't have enough apples", 1.5f);
    if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
    return;
  }
  ShopItem* sel = selectedItem.get();
  if (!sel) {
    Log::warn("KnifeShop: no knife is selected; nothing to unlock");
    return;
  }
  if (sel->KnifeUnlock()) {
    Toast::Show("It's already unlocked!", 1.5f);
    if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
    return;
  }
  // Apples are taken only after every check has passed, so no refused attempt costs anything. The
  // knife bought is also put in use at once.
  GameManager::SetApple(GameManager::Apple() - UnlockPrice);
  sel->SetKnifeUnlock(true);
  sel->UpdateUIColor();
  GameManager::SetSelectedKnifeIndex(sel->index);
  UpdateUI();
  PlaySfx(onUnlocksfx);
}

void KnifeShop::UnlockRandomKnife() {
  if (unlockingRandom) return;
  const std::string& unit = AdsHelper::ADMOB_REWARDVIDEO_ID();
  AdCtrl* ads = AdCtrl::instance();
  if (!ads || !CommonCode::AdsManager::instance()->isRewardedVideoValid(unit)) {
    Toast::Show("Sorry.no videos.Please try later.", 1.5f);
    return;
  }
  // The shop may be destroyed while the ad is showing; through this reference the callback then
  // does nothing instead of using a dead pointer.
  CompRef<KnifeShop> self(this);
  ads->ShowContinueAds([self] {
    if (KnifeShop* s = self.get()) s->DoUnlockRandomKnife();
  });
}

void KnifeShop::DoUnlockRandomKnife() {
  if (unlockingRandom) return;
  bool anyLocked = false;
  for (auto& r : shopItems)
    if (ShopItem* it = r.get(); it && !it->KnifeUnlock()) anyLocked = true;
  // With nothing locked the routine would pick no knife, yet still send the statistic and play the
  // unlock sound.
  if (!anyLocked) {
    Log::warn("KnifeShop: a random unlock was asked for with every knife unlocked");
    return;
  }
  unlockingRandom = true;  // set now, so a second reward in the same frame cannot start another
  StartCoroutine(RandomUnlockRoutine());
}

// Moves the highlight at random over the locked knives, then unlocks the one picked last. The
// prize is therefore the final pick of the loop, not a separate draw.
Routine KnifeShop::RandomUnlockRoutine() {
  unlockingRandom = true;
  // Holds references rather than raw pointers, because cells can disappear while the routine is
  // waiting.
  std::vector<CompRef<ShopItem>> locked;
  for (auto& r : shopItems)
    if (ShopItem* it = r.get(); it && !it->KnifeUnlock()) locked.push_back(r);
  const int n = int(locked.size());
  CompRef<ShopItem> last;
  // Two steps of 0.2 s per locked knife: 5 locked knives run for 10 steps, about 2 seconds, and a
  // single one for 0.4. Knives can repeat; a pick that is already highlighted makes no sound but
  // still takes its step.
  for (int step = 0; step < 2 * n; ++step) {
    last = locked[size_t(Random::RangeInt(0, n))];
    if (ShopItem* it = last.get(); it && !it->selected()) {
      it->SetSelected(true);
      UpdateUI();
      PlaySfx(RandomUnlockSfx);
    }
    co_await Wait(0.2f);
  }
  if (ShopItem* it = last.get()) {
    // The unlock is stored before the recolouring, which reads it to remove the dark tint and the
    // lock.
    it->SetKnifeUnlock(true);
    it->UpdateUIColor();
    GameManager::SetSelectedKnifeIndex(it->index);
  }
  UpdateUI();
  unlockingRandom = false;
  // The count sent leaves out knife 0, which is open from the start: after the first prize 2
  // knives are unlocked and 1 is reported.
  CompanySDKInterfaces::Statistics::Upload103Statistics(CompanySDKInterfaces::Statistics::kGameFunId, "knife_skin_get", "", "",
                                                        std::to_string(UnlockedCount() - 1));
  PlaySfx(onUnlocksfx);
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// One grid cell: the plate, its selected look, the knife picture and its lock overlay.
GameObject* MakeCell(GameObject* parent) {
  GameObject* cell = UI::CreateElement("cell", parent, {170, 190});
  auto* hit = cell->AddComponent<Image>();
  hit->color = Color::Clear();  // the cell's tap area
  auto* btn = cell->AddComponent<Button>();
  auto* item = cell->AddComponent<ShopItem>();
  Image* plate = widgets::MakeImage("bgImage", cell, "ui/cell", {170, 190});
  Image* sel = widgets::MakeImage("selectIamge", cell, "ui/cell_selected", {170, 190});
  // Must start hidden, because selected() reads this state. Otherwise SetupShop's opening click
  // would take the cell for one already highlighted.
  sel->gameObject()->SetActive(false);
  btn->targetGraphic = plate;
  Image* knife = widgets::MakeImage("knifeImage", cell, "", {130, 130}, {0, 6});
  // Anchored to the lower right corner of the knife image and moved 8 units inwards. As the
  // image's only child it is the one UpdateUIColor finds at position 0.
  Image* lock = widgets::MakeImage("lock", knife->gameObject(), "ui/lock", {64, 64}, {-8, 8}, {1, 0});
  (void)lock;
  item->knifeImage = knife;
  item->bgImage = plate;
  item->selectIamge = sel;
  item->unlockKnifesfx = AudioClip::Load("sound/knife_clash");
  item->lockKnifesfx = AudioClip::Load("sound/wood_hit");
  item->confirmKnifeSfx = AudioClip::Load("sound/throw");
  return cell;
}

}  // namespace

KnifeShop* KnifeShop::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("KnifeShop", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  // Built inactive so the shop's fields are all set before it registers and builds its grid.
  root->SetActive(false);

  GameObject* ui = GameObject::Create("shopUIParent", root);
  ui->AddComponent<RectTransform>()->Stretch();
  Image* dim = widgets::MakeDim("bg", ui, 0.75f);

  const Vec2 panelSize{1000, 1560};
  Image* panel = widgets::MakePanel("panel", ui, "ui/panel", panelSize, {0, -10}, 64);
  panel->borderTop = 170;  // keep the title band its own height
  GameObject* p = panel->gameObject();
  widgets::MakeText("title", p, "KNIFE SHOP", 72, {560, 110}, {0, 700}, Color::RGB(255, 222, 89));
  Button* close = widgets::MakeIconButton("CloseBtn", p, "ui/close", {122, 122}, {458, 738});

  // The apples the player can spend, in the title band.
  GameObject* apples = UI::CreateElement("apples", p, {220, 80}, {-350, 700});
  widgets::MakeImage("icon", apples, "ui/apple_icon", {70, 70}, {-70, 0});
  Text* appleText = widgets::MakeText("appleLbl", apples, "0", 46, {150, 70}, {45, 0});
  appleText->alignment = TextAnchor::MiddleLeft;

  // The large preview of the selected knife on a soft spotlight.
  GameObject* stage = UI::CreateElement("preview", p, {420, 320}, {0, 455});
  Image* glow = widgets::MakeImage("glow", stage, "ui/circle", {460, 300});
  glow->color = Color{0.55f, 0.45f, 1.0f, 0.22f};
  GameObject* holder = UI::CreateElement("holder", stage, {70, 260});
  holder->transform().SetLocalScale({1.12f, 1.12f});
  holder->transform().SetLocalRotation(-12);
  // An offset, nearly transparent black copy acts as the knife's shadow; UpdateUI gives it the
  // same sprite and visibility as the unlocked picture.
  Image* shadow = widgets::MakeImage("selectedKnifeImageUnlock2", holder, "", {70, 260}, {12, -10});
  shadow->color = Color{0, 0, 0, 0.35f};
  Image* unlockedImg = widgets::MakeImage("selectedKnifeImageUnlock", holder, "", {70, 260});
  Image* lockedImg = widgets::MakeImage("selectedKnifeImageLock", holder, "", {70, 260});
  lockedImg->color = kLockedTint;
  // Being a child of the locked picture, the mark appears and disappears with it and needs no
  // handling in UpdateUI.
  GameObject* bigLock = UI::CreateElement("lockMark", lockedImg->gameObject(), {96, 96}, {0, -40});
  bigLock->transform().SetLocalRotation(12);
  bigLock->AddComponent<Image>(Assets::LoadSprite("ui/lock"))->raycastTarget = false;

  // The counter of unlocked knives.
  Image* pill = widgets::MakeImage("counterBg", p, "ui/toast", {330, 74}, {0, 258});
  pill->color = Color{1, 1, 1, 0.9f};
  // A start text only: UpdateUI replaces it when the shop registers.
  Text* counter = widgets::MakeText("unlockKnifeCounterLbl", p, "1/20", 48, {320, 70}, {0, 260});

  // The grid: five columns, four rows.
  GameObject* grid = UI::CreateElement("shopPageContent", p, {906, 802}, {0, -196});
  auto* layout = grid->AddComponent<widgets::GridLayout>();
  layout->cellSize = {170, 190};
  layout->spacing = {14, 14};
  layout->columns = 5;

  Button* unlockNow = widgets::MakeArtButton("unlockNowBtn", p, "ui/button_orange", "", {440, 136}, {-225, -682});
  widgets::MakeImage("icon", unlockNow->gameObject(), "ui/apple_icon", {78, 78}, {-100, 6});
  // This price is fixed text, while UnlockKnife charges UnlockPrice; a new price has to be set in
  // both places.
  widgets::MakeText("Text", unlockNow->gameObject(), "250", 60, {200, 100}, {40, 6});
  Button* unlockRandom =
      widgets::MakeArtButton("unlockRandomBtn", p, "ui/button_green", "", {440, 136}, {225, -682});
  widgets::MakeImage("icon", unlockRandom->gameObject(), "ui/video", {88, 88}, {-145, 6});
  widgets::MakeText("Text", unlockRandom->gameObject(), "RANDOM", 46, {260, 100}, {52, 6});

  // Only the page is hidden. The shop component sits on the root, so it stays active and can
  // register while the page is closed.
  ui->SetActive(false);

  auto* shop = root->AddComponent<KnifeShop>();
  shop->shopKnifeList = DefaultKnifeList();
  shop->shopUIParent = ui->ref();
  shop->bg = dim->gameObject()->ref();
  // SetupShop calls this once per knife, so it has to be set before the root is activated.
  shop->cellTemplate = MakeCell;
  shop->shopPageContent = grid->ref();
  shop->unlockKnifeCounterLbl = counter;
  shop->unlockNowBtn = unlockNow;
  shop->unlockRandomBtn = unlockRandom;
  shop->selectedKnifeImageUnlock = unlockedImg;
  shop->selectedKnifeImageUnlock2 = shadow;
  shop->selectedKnifeImageLock = lockedImg;
  shop->appleLbl = appleText;
  shop->onUnlocksfx = AudioClip::Load("sound/unlock");
  shop->RandomUnlockSfx = AudioClip::Load("sound/button_click");

  // The listeners hold a reference instead of the raw pointer, so a click after the shop is gone
  // has no effect.
  CompRef<KnifeShop> ref(shop);
  close->onClick.AddListener([ref] {
    if (KnifeShop* s = ref.get()) s->CloseShop();
  });
  unlockNow->onClick.AddListener([ref] {
    if (KnifeShop* s = ref.get()) s->UnlockKnife();
  });
  unlockRandom->onClick.AddListener([ref] {
    if (KnifeShop* s = ref.get()) s->UnlockRandomKnife();
  });
  // Activation lets Awake run, which registers the shop and builds the grid, so every field above
  // must be filled by this point.
  root->SetActive(true);
  return shop;
}
