// The cash-reward service's pages (cash-out, account, gift cards, slot): a full-screen overlay
// over the game, as the native pages cover the app on a phone. They are drawn with the game's own
// art (the shop's panel, ribbon, pills and pill buttons, bold outlined letters), show the
// account's balances and the page's goods with their prices, and close with "brivoCloseBtn".
// While a page is open the ad banner is kept hidden (a native page covers it).
#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Texture.h"
#include "engine/UI.h"
#include "host/BrivoHost.h"
#include "host/MaxSdkHost.h"

namespace host {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
namespace UI = engine::UI;

const Color kGold = Color::RGB(255, 222, 70), kLilac = Color::RGB(214, 205, 255), kInk{0.05f, 0.03f, 0.15f, 0.85f};

const char* Title(const std::string& page) {
  if (page == "cashout") return "CASH OUT";
  if (page == "detail") return "MY ACCOUNT";
  if (page == "giftcard") return "GIFT CARDS";
  if (page == "slot") return "LUCKY SLOT";
  return "BRIVO";
}

// A label as the game draws them: bold, centred, with a dark outline.
engine::Text* Label(GameObject* parent, const std::string& name, const std::string& s, int fontSize, Vec2 size,
                    Vec2 offset, Color color, Vec2 anchor = {0.5f, 0.5f}) {
  GameObject* o = UI::CreateElement(name, parent, size, offset, anchor);
  auto* t = o->AddComponent<engine::Text>(s);
  t->fontSize = fontSize;
  t->bold = true;
  t->color = color;
  t->alignment = engine::TextAnchor::MiddleCenter;
  t->outline = true;
  t->outlineColor = kInk;
  t->outlineWidth = std::max(2.f, fontSize / 14.f);
  t->raycastTarget = false;
  return t;
}

// One line that fits its box: a smaller font rather than a second line.
void FitOneLine(engine::Text* t, int minSize = 24) {
  t->horizontalWrap = false;
  auto* rt = t->GetComponent<engine::RectTransform>();
  const float room = rt ? rt->sizeDelta.x : 0;
  for (float w = t->preferredWidth(); room > 0 && w > room && t->fontSize > minSize; w = t->preferredWidth())
    t->fontSize = std::max(minSize, std::min(t->fontSize - 1, int(float(t->fontSize) * room / w)));
}

engine::Image* Sliced(GameObject* parent, const std::string& name, const std::string& art, Vec2 size, Vec2 offset,
                      float border, Vec2 anchor = {0.5f, 0.5f}) {
  GameObject* o = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = o->AddComponent<engine::Image>(engine::Assets::LoadSprite(art));
  img->type = engine::ImageType::Sliced;
  img->borderLeft = img->borderRight = img->borderTop = img->borderBottom = border;
  img->raycastTarget = false;
  return img;
}

engine::Image* Icon(GameObject* parent, const std::string& name, const std::string& art, Vec2 size, Vec2 offset,
                    Vec2 anchor = {0.5f, 0.5f}) {
  GameObject* o = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = o->AddComponent<engine::Image>(engine::Assets::LoadSprite(art));
  img->preserveAspect = true;
  img->raycastTarget = false;
  return img;
}

std::string Money(const std::string& flag, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.2f", flag.c_str(), v);
  return buf;
}

// A row of the page's list: a dark pill with a title and a note on the left and a figure on the
// right, top-anchored at `y` below the list's top.
void Row(GameObject* list, const std::string& name, float y, const std::string& title, const std::string& note,
         const std::string& figure, Color figureColor) {
  engine::Image* pill = Sliced(list, name, "ui/toast", {840, 120}, {0, y}, 48, {0.5f, 1});
  pill->GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
  pill->color = Color{1, 1, 1, 0.85f};
  GameObject* p = pill->gameObject();
  engine::Text* t = Label(p, "name", title, 40, {470, 56}, {40, 18}, Color::White(), {0, 0.5f});
  t->GetComponent<engine::RectTransform>()->pivot = {0, 0.5f};
  t->alignment = engine::TextAnchor::MiddleLeft;
  FitOneLine(t);
  if (!note.empty()) {
    engine::Text* n = Label(p, "note", note, 26, {470, 40}, {40, -26}, kLilac, {0, 0.5f});
    n->GetComponent<engine::RectTransform>()->pivot = {0, 0.5f};
    n->alignment = engine::TextAnchor::MiddleLeft;
    n->outline = false;
    n->bold = false;
    FitOneLine(n, 18);
  }
  const bool twoLines = figure.find('\n') != std::string::npos;
  engine::Text* f = Label(p, "price", figure, twoLines ? 34 : 44, {290, 100}, {-36, 0}, figureColor, {1, 0.5f});
  f->GetComponent<engine::RectTransform>()->pivot = {1, 0.5f};
  f->alignment = engine::TextAnchor::MiddleRight;
  FitOneLine(f, 22);
}

}  // namespace

void BrivoHost::BuildOverlay() {
  DestroyOverlay();
  // Above the game's canvases and the ad banner; portrait, pillarboxed in a wide window.
  GameObject* canvas = UI::CreateCanvas("BrivoPageCanvas", 29500, 0.5f);
  if (auto* scaler = canvas->GetComponent<engine::CanvasScaler>()) scaler->maxAspect = 0.75f;
  GameObject::DontDestroyOnLoad(canvas);
  overlay_ = canvas->ref();
  if (MaxSdkHost* ads = MaxSdkHost::Current()) ads->SetBannerCovered(true);

  GameObject* dim = UI::CreateElement("brivoDim", canvas, {1080, 1920});
  auto* dimRt = dim->GetComponent<engine::RectTransform>();
  dimRt->Stretch();
  dimRt->fillScreen = true;
  dim->AddComponent<engine::Image>()->color = Color{0.02f, 0.01f, 0.08f, 0.82f};  // takes every tap behind it

  // The page: the shop's panel, as tall as the screen allows.
  engine::Image* panelImg = Sliced(canvas, "brivoPanel", "ui/panel", {0, 0}, {0, 0}, 64);
  panelImg->borderTop = 170;
  panelImg->raycastTarget = true;
  auto* prt = panelImg->GetComponent<engine::RectTransform>();
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 1};
  prt->sizeDelta = {-60, -220};
  GameObject* panel = panelImg->gameObject();

  GameObject* header = UI::CreateElement("brivoHeader", panel, {640, 150}, {0, -10}, {0.5f, 1});
  Sliced(header, "ribbon", "ui/button_orange", {640, 150}, {0, 0}, 60);
  FitOneLine(Label(header, "brivoTitle", Title(page_), 64, {560, 120}, {0, 6}, Color::White()));
  engine::Text* brand = Label(panel, "brivoBrand", "Brivo rewards", 30, {600, 44}, {0, -170}, kLilac, {0.5f, 1});
  brand->outline = false;

  // The balances.
  engine::Image* card = Sliced(panel, "brivoBalance", "ui/toast", {840, 250}, {0, -210}, 48, {0.5f, 1});
  card->GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
  card->color = Color{1, 1, 1, 0.9f};
  GameObject* c = card->gameObject();
  Icon(c, "cashIcon", "item/money", {150, 150}, {110, 20}, {0, 0.5f});
  engine::Text* cash = Label(c, "brivoCash", "", 96, {560, 110}, {-40, 40}, kGold, {1, 0.5f});
  cash->GetComponent<engine::RectTransform>()->pivot = {1, 0.5f};
  cash->alignment = engine::TextAnchor::MiddleRight;
  cash->horizontalWrap = false;
  Icon(c, "coinIcon", "ui/coin", {60, 60}, {-70, -48}, {1, 0.5f});
  engine::Text* coins = Label(c, "brivoCoins", "", 44, {420, 60}, {-112, -48}, Color::White(), {1, 0.5f});
  coins->GetComponent<engine::RectTransform>()->pivot = {1, 0.5f};
  coins->alignment = engine::TextAnchor::MiddleRight;
  coins->horizontalWrap = false;
  engine::Text* user = Label(c, "brivoUser", "", 26, {760, 40}, {0, -100}, Color::RGB(170, 160, 220));
  user->outline = false;
  user->bold = false;

  // The page's content: the goods of the cash-out and gift-card pages with their prices, the
  // account's last credits, a note on the slot page.
  GameObject* list = UI::CreateElement("brivoList", panel, {840, 10}, {0, -490}, {0.5f, 1});
  list->GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
  const auto& country = service_->country();
  float y = 0;
  std::string empty;
  if (page_ == "cashout" || page_ == "giftcard") {
    for (const auto& g : service_->goods()) {
      if (page_ == "cashout" && g.redeemWay == 1) continue;
      std::string price;
      if (g.priceUs > 0) price = Money(country.flag, g.priceUs * country.dollarRate);
      if (g.pointPrice > 0) price += (price.empty() ? "" : "\n+ ") + std::to_string(g.pointPrice) + " coins";
      std::string note = g.des;
      for (size_t at; (at = note.find("[comma]")) != std::string::npos;) note.replace(at, 7, ",");
      note += (note.empty() ? "" : "  -  ") + std::to_string(g.stock) + " left";
      Row(list, "brivoGood" + std::to_string(g.id), y, g.name, note, price, kGold);
      y -= 135;
    }
    if (y == 0) empty = "Nothing to redeem right now. Come back soon!";
  } else if (page_ == "detail") {
    auto rows = service_->Credits();
    int shown = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && shown < 6; ++it) {
      if (it->kind != 4 && it->kind != 5) continue;
      const std::string amount = it->kind == 4 ? "+" + Money(country.flag, double(it->amount) / 1e6)
                                               : "+" + std::to_string(it->amount) + " coins";
      Row(list, "brivoRow" + std::to_string(shown), y, "Reward " + std::to_string(it->event), "", amount,
          Color::RGB(120, 230, 130));
      y -= 135;
      ++shown;
    }
    if (shown == 0) empty = "No rewards yet. Clear stages to earn cash!";
  } else {
    empty = "Spin the slot for a chance at coins and cash.";
  }
  engine::Text* body = Label(list, "brivoBody", empty, 40, {760, 200}, {0, -100}, kLilac);
  body->outline = false;
  body->gameObject()->SetActive(!empty.empty());

  GameObject* close = UI::CreateElement("brivoCloseBtn", panel, {460, 140}, {0, 70}, {0.5f, 0});
  close->GetComponent<engine::RectTransform>()->pivot = {0.5f, 0};
  auto* closeImg = close->AddComponent<engine::Image>(engine::Assets::LoadSprite("ui/button_green"));
  closeImg->type = engine::ImageType::Sliced;
  closeImg->borderLeft = closeImg->borderRight = 70;
  closeImg->borderTop = closeImg->borderBottom = 50;
  auto* b = close->AddComponent<engine::Button>();
  b->onClick.AddListener([this] { ClosePage(); });
  Label(close, "Text", "CLOSE", 60, {400, 120}, {0, 4}, Color::White());
  UpdateOverlay();
}

void BrivoHost::UpdateOverlay() {
  GameObject* canvas = overlay_.get();
  if (!canvas) return;
  const auto& c = service_->country();
  auto set = [&](const char* path, const std::string& text) {
    if (engine::Transform* t = canvas->transform().Find(path))
      if (auto* txt = t->gameObject()->GetComponent<engine::Text>()) txt->SetText(text);
  };
  set("brivoPanel/brivoBalance/brivoCash", Money(c.flag, service_->Cash()));
  set("brivoPanel/brivoBalance/brivoCoins", std::to_string(service_->Coins()) + " coins");
  set("brivoPanel/brivoBalance/brivoUser", "ID " + service_->userId());
}

void BrivoHost::DestroyOverlay() {
  if (GameObject* o = overlay_.get()) {
    GameObject::Destroy(o);
    if (MaxSdkHost* ads = MaxSdkHost::Current()) ads->SetBannerCovered(false);
  }
  overlay_ = {};
}

}  // namespace host
