// The cash-reward service's pages: a full-screen overlay over the game with the account's
// balances, the page's own content and a close button ("brivoCloseBtn"), as the native pages
// cover the app on a phone.
#include <cstdio>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "host/BrivoHost.h"

namespace host {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
namespace UI = engine::UI;

const char* Title(const std::string& page) {
  if (page == "cashout") return "Cash Out";
  if (page == "detail") return "My Account";
  if (page == "giftcard") return "Gift Cards";
  if (page == "slot") return "Lucky Slot";
  return "Brivo";
}

engine::Text* AddText(GameObject* parent, const std::string& name, Vec2 size, Vec2 offset, int fontSize,
                      Color color, engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  GameObject* o = UI::CreateElement(name, parent, size, offset);
  auto* t = o->AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = align;
  t->raycastTarget = false;
  return t;
}

std::string Money(const std::string& flag, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.2f", flag.c_str(), v);
  return buf;
}

}  // namespace

void BrivoHost::BuildOverlay() {
  DestroyOverlay();
  GameObject* canvas = UI::CreateCanvas("BrivoPageCanvas", 900, 0.5f);
  GameObject::DontDestroyOnLoad(canvas);
  overlay_ = canvas->ref();
  const Color ink = Color::RGB(40, 44, 52), green = Color::RGB(34, 160, 90), gold = Color::RGB(245, 180, 40);

  GameObject* dim = UI::CreateElement("brivoDim", canvas, {1080, 1920});
  dim->GetComponent<engine::RectTransform>()->Stretch();
  dim->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.72f);  // takes every tap behind it

  GameObject* panel = UI::CreateElement("brivoPanel", canvas, {900, 1240});
  panel->AddComponent<engine::Image>()->color = Color::RGB(250, 250, 247);
  GameObject* header = UI::CreateElement("brivoHeader", panel, {900, 170}, {0, 535});
  header->AddComponent<engine::Image>()->color = green;
  AddText(header, "brivoTitle", {860, 150}, {0, 0}, 64, Color::White())->SetText(Title(page_));
  AddText(header, "brivoBrand", {860, 40}, {0, -62}, 26, Color(1, 1, 1, 0.8f))->SetText("Brivo rewards");

  AddText(panel, "brivoCash", {820, 130}, {0, 330}, 96, ink)->bold = true;
  AddText(panel, "brivoCoins", {820, 70}, {0, 220}, 44, gold);
  AddText(panel, "brivoUser", {820, 50}, {0, 160}, 28, Color::RGB(120, 124, 130));

  // The page's content: the shop's goods on the cash-out and gift-card pages, the ledger's last
  // credits on the account page, a note on the slot page.
  std::string body;
  if (page_ == "cashout" || page_ == "giftcard") {
    for (const auto& g : DefaultBrivoGoods()) {
      if (page_ == "cashout" && g.redeemWay == 1) continue;
      char line[160];
      if (g.priceUs > 0)
        std::snprintf(line, sizeof line, "%s  -  %s\n", g.name.c_str(),
                      Money(service_->country().flag, g.priceUs * service_->country().dollarRate).c_str());
      else
        std::snprintf(line, sizeof line, "%s  -  %d coins\n", g.name.c_str(), g.pointPrice);
      body += line;
    }
  } else if (page_ == "detail") {
    auto rows = service_->Credits();
    int shown = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && shown < 8; ++it) {
      if (it->kind != 4 && it->kind != 5) continue;
      char line[120];
      if (it->kind == 4)
        std::snprintf(line, sizeof line, "Reward %d  +%s\n", it->event,
                      Money(service_->country().flag, double(it->amount) / 1e6).c_str());
      else
        std::snprintf(line, sizeof line, "Reward %d  +%lld coins\n", it->event, (long long)it->amount);
      body += line;
      ++shown;
    }
    if (body.empty()) body = "No rewards yet. Clear stages to earn cash!";
  } else {
    body = "Spin the slot for a chance at coins and cash.";
  }
  auto* list = AddText(panel, "brivoBody", {800, 560}, {0, -180}, 36, ink, engine::TextAnchor::UpperCenter);
  list->lineSpacing = 1.3f;
  list->SetText(body);

  GameObject* close = UI::CreateButton("brivoCloseBtn", panel, {420, 120}, {0, -540}, "Close", green);
  if (auto* b = close->GetComponent<engine::Button>()) b->onClick.AddListener([this] { ClosePage(); });
  if (auto* label = close->GetComponentInChildren<engine::Text>()) {
    label->color = Color::White();
    label->fontSize = 48;
  }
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
  set("brivoPanel/brivoCash", Money(c.flag, service_->Cash()));
  set("brivoPanel/brivoCoins", std::to_string(service_->Coins()) + " coins");
  set("brivoPanel/brivoUser", "ID " + service_->userId());
}

void BrivoHost::DestroyOverlay() {
  if (GameObject* o = overlay_.get()) GameObject::Destroy(o);
  overlay_ = {};
}

}  // namespace host
