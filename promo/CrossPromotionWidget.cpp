/*
 * Turns a request for an advert into a filled-in panel, and runs a separate sliding text panel for
 * the home video link. UpdateUI gives the request a number and asks the client for an entry. The
 * client answers through OnAdDelivered, at once or much later, so a delivery counts only if the
 * widget still wants one and the number matches. A picture shows straight away, while a video
 * waits for ApplyVideoFrame to find a decoded frame. Both Make functions build their objects
 * switched off, because the components read their fields as they wake.
 */
#include "promo/CrossPromotionWidget.h"

#include "core/GameManager.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Settings.h"
#include "engine/Texture.h"
#include "engine/UI.h"
#include "engine/UICanvas.h"
#include "engine/UIControls.h"
#include "engine/UIGraphics.h"
#include "engine/Video.h"
#include "home/MainMenu.h"
#include "promo/CrossPromotionSdk.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/GlobalConfig.h"
#include "shell/Widgets.h"

using namespace engine;
using Stats = CompanySDKInterfaces::Statistics;

// ------------------------------------------------------------------------------- widget

void CrossPromotionWidget::Awake() {
  // The player renders into its own texture and never starts by itself; its sound goes to the
  // widget's own source, so the sound switch silences it like every other sound.
  if (VideoPlayer* p = m_VideoPlayer.get()) {
    p->playOnAwake = false;
    p->isLooping = true;
    // A source already assigned is kept. Otherwise one on the player's own object is reused, and
    // one is added only when there is none.
    if (!p->audioSource.get()) {
      AudioSource* src = p->gameObject()->GetComponent<AudioSource>();
      if (!src) src = p->gameObject()->AddComponent<AudioSource>();
      p->audioSource = src;
    }
  }
  if (RawImage* icon = m_Icon.get())
    if (auto* rt = icon->gameObject()->GetComponent<RectTransform>()) {
      // The authored icon size is the frame for later pictures. It has to be read here, before
      // FitIcon overwrites sizeDelta, or each picture would be fitted into the previous one's
      // size.
      iconFrameW_ = rt->sizeDelta.x;
      iconFrameH_ = rt->sizeDelta.y;
    }
}

void CrossPromotionWidget::Update() {
  // The switch is polled each frame, so a change made while a video plays is heard at once without
  // any listener.
  if (VideoPlayer* p = m_VideoPlayer.get())
    if (AudioSource* src = p->audioSource.get()) src->mute = !GameManager::Sound();
}

void CrossPromotionWidget::ShowIcon(bool on) {
  if (RawImage* icon = m_Icon.get()) icon->gameObject()->SetActive(on);
}

// The smaller of the two ratios is used, so the whole picture fits and one side may fall short. In
// a 196x180 frame, a 1024x512 picture gives min(0.191, 0.352) = 0.191 and is drawn at 196x98. Zero
// sizes return early, which avoids a division by zero and leaves the icon's size as it was.
void CrossPromotionWidget::FitIcon(int w, int h) {
  RawImage* icon = m_Icon.get();
  if (!icon || w <= 0 || h <= 0 || iconFrameW_ <= 0 || iconFrameH_ <= 0) return;
  auto* rt = icon->gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  float k = std::min(iconFrameW_ / float(w), iconFrameH_ / float(h));
  rt->sizeDelta = {w * k, h * k};
}

void CrossPromotionWidget::UpdateUI(int type) {
  isShowUI = true;
  showType = type;
  // With no entry held, a tap between this request and its delivery does nothing in OnIconClicked.
  mAdInfo.reset();
  ShowIcon(false);
  // The number and the flag are set before GetNextAd, so a callback that runs inside that call
  // already matches the current request.
  const uint64_t request = ++request_;
  delivered_ = false;
  CrossPromotionSdk* sdk = CrossPromotionSdk::Instance();
  // The client may hold the callback for a long time, so it captures a reference that is checked
  // on use rather than a bare pointer to a widget that may be gone.
  CompRef<CrossPromotionWidget> self(this);
  bool chosen = sdk && sdk->GetNextAd([self, request](std::shared_ptr<CrossPromotionAdInfo> info) {
    if (CrossPromotionWidget* w = self.get()) w->OnAdDelivered(info, request);
  });
  if (chosen) return;
  // Asked before the client's list has come (the first home visit of a launch): the client
  // delivers once it arrives, and the widget keeps waiting for it, out of sight. With a list
  // and nothing on offer, it hides.
  if (sdk && !sdk->infosLoaded() && CrossPromotionSdk::ClientEnabled) HidePart();
  else HideObj();
}

void CrossPromotionWidget::HidePart() {
  if (GameObject* part = mainPartObj.get()) part->SetActive(false);
  if (VideoPlayer* p = m_VideoPlayer.get()) p->Stop();
}

// Clearing isShowUI is what gives the request up: OnAdDelivered drops whatever arrives until
// UpdateUI sets it again.
void CrossPromotionWidget::HideObj() {
  isShowUI = false;
  HidePart();
}

void CrossPromotionWidget::OnAdDelivered(const std::shared_ptr<CrossPromotionAdInfo>& info, uint64_t request) {
  GameObject* part = mainPartObj.get();
  if (!isShowUI || !part || !info) return;  // a late delivery after hiding is dropped
  // A delivery for an earlier request, or a second one for this request (the client runs its
  // waiting callbacks again at every list arrival), is not a new impression.
  if (request != request_ || delivered_) return;
  // Set only after the checks above, so a dropped delivery does not use up the request.
  delivered_ = true;
  part->SetActive(true);
  Log::print("got ad " + info->id);
  mAdInfo = info;
  if (RawImage* icon = m_Icon.get()) {
    icon->texture = info->image;
    // The previous entry may have left a packed-picture material here. It is cleared first and
    // rebuilt only when the record's main texture is the very one being drawn, since that shader
    // needs both planes of the same picture.
    icon->material.reset();
    if (info->imageRecord && info->imageRecord->mainTexture() == info->image)
      info->imageRecord->UpdateMaterial(icon->material, false);
    if (info->image) FitIcon(info->image->width(), info->image->height());
  }
  if (Text* t = m_InfoText.get()) t->SetText(info->gameName);
  if (Text* t = m_SloganText.get()) t->SetText(info->adSlogan);

  // The running total is kept in the preferences and sent with the event, so the first impression
  // reports 1 and the next 2, across launches.
  int shows = PlayerPrefs::GetInt(kShowCountKey, 0) + 1;
  PlayerPrefs::SetInt(kShowCountKey, shows);
  Stats::Upload103Statistics(GlobalConfig::ID_103, "cross_show", std::to_string(shows), "26", std::to_string(showType));

  // A routine still waiting for an earlier video would otherwise put the player's frame over the
  // new entry's picture.
  if (frameRoutine_) StopCoroutine(frameRoutine_);
  frameRoutine_ = {};
  VideoPlayer* player = m_VideoPlayer.get();
  if (!info->videoSavePath.empty() && player) {
    player->url = info->videoSavePath;
    // The player's object is switched on before the routine starts, because ApplyVideoFrame gives
    // up as soon as it finds the player inactive.
    player->gameObject()->SetActive(true);
    player->Play();
    frameRoutine_ = StartCoroutine(ApplyVideoFrame());
  } else {
    // Also taken when an entry has a video but the widget has no player. Stopping the player and
    // switching its object off ends any earlier video and its sound.
    ShowIcon(true);
    if (player) {
      player->Stop();
      player->gameObject()->SetActive(false);
    }
  }
}

engine::Routine CrossPromotionWidget::ApplyVideoFrame() {
  // The first frame exists only once the player has decoded it: until then the icon stays hidden
  // rather than showing an empty or stale picture.
  for (;;) {
    // Fetched again on each round, since the player may have been destroyed or hidden during the
    // wait. Hiding the panel therefore ends this loop at its next check.
    VideoPlayer* player = m_VideoPlayer.get();
    if (!player || !player->gameObject()->activeInHierarchy()) co_return;
    if (player->texture()) {
      if (RawImage* icon = m_Icon.get()) {
        // The frame is an ordinary texture, so a material made for a packed picture must not stay
        // on the icon.
        icon->material.reset();
        icon->texture = player->texture();
        FitIcon(player->width(), player->height());
      }
      ShowIcon(true);
      co_return;
    }
    co_await WaitRealtime(0.1f);
  }
}

void CrossPromotionWidget::OnIconClicked() {
  Log::print("CrossPromotionWidget: clicked", mAdInfo ? mAdInfo->ToString() : std::string("none"));
  if (!mAdInfo) return;
  // The click is reported and counted before the link opens, as opening it may send the app to the
  // background.
  if (CrossPromotionSdk* sdk = CrossPromotionSdk::Instance()) sdk->ClientClickAd(mAdInfo->packageName);
  int clicks = PlayerPrefs::GetInt(kClickCountKey, 0) + 1;
  PlayerPrefs::SetInt(kClickCountKey, clicks);
  Stats::Upload103Statistics(GlobalConfig::ID_103, "cross_click", std::to_string(clicks), "26", std::to_string(showType));
  CUtils::OpenURL(mAdInfo->promoteLink);
}

CrossPromotionWidget* CrossPromotionWidget::Make(GameObject* parent, const std::string& name, Vec2 offset, Vec2 anchor,
                                                 float scale) {
  GameObject* root = UI::CreateElement(name, parent, {860, 220}, offset, anchor);
  root->transform().SetLocalScale({scale, scale});
  root->SetActive(false);  // its component wakes with every field in place
  Image* part = widgets::MakePanel("mainPartObj", root, "ui/panel", {860, 220}, {0, 0}, 48);
  GameObject* partObj = part->gameObject();
  Button* tap = partObj->AddComponent<Button>();

  GameObject* iconFrame = UI::CreateElement("iconFrame", partObj, {200, 184}, {-310, 0});
  iconFrame->AddComponent<Image>()->color = Color{0.12f, 0.07f, 0.04f, 0.85f};
  GameObject* iconObj = UI::CreateElement("m_Icon", iconFrame, {196, 180});
  auto* icon = iconObj->AddComponent<RawImage>();
  // The picture lets touches through, so a tap on it reaches the button on the panel behind.
  icon->raycastTarget = false;
  GameObject* videoObj = UI::CreateElement("m_VideoPlayer", iconFrame, {10, 10});
  auto* player = videoObj->AddComponent<VideoPlayer>();
  videoObj->AddComponent<AudioSource>();
  videoObj->SetActive(false);

  Text* name1 = widgets::MakeText("m_InfoText", partObj, "", 50, {560, 70}, {100, 42});
  Text* slogan = widgets::MakeText("m_SloganText", partObj, "", 34, {560, 90}, {100, -40},
                                   Color{1.f, 0.93f, 0.7f, 1.f});
  slogan->bold = false;
  Text* ad = widgets::MakeText("adTag", partObj, "AD", 24, {60, 34}, {-36, -20}, Color{1, 1, 1, 0.7f}, {1, 1});
  ad->bold = false;

  auto* w = root->AddComponent<CrossPromotionWidget>();
  w->mainPartObj = partObj->ref();
  w->m_Icon = icon;
  w->m_VideoPlayer = player;
  w->m_InfoText = name1;
  w->m_SloganText = slogan;
  CompRef<CrossPromotionWidget> self(w);
  tap->onClick.AddListener([self] {
    if (CrossPromotionWidget* c = self.get()) c->OnIconClicked();
  });
  // The panel goes off before the root comes on. The widget can then wake and receive deliveries
  // while nothing is drawn, until OnAdDelivered switches the panel on.
  partObj->SetActive(false);
  root->SetActive(true);
  return w;
}

// ------------------------------------------------------------------------------- home video panel

const std::vector<std::string> VideoCtrl::contentStrList = {"OMG!Gold rush here!", "Break everything in the way！",
                                                            "My brain is just broken!", "10 % people reach LV100!"};
// Index of the slogan the next slide brings in, not the one on show. It is shared by all panels.
int VideoCtrl::contentIndex = 0;

namespace {
// Back to the value of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("VideoCtrl", [] { VideoCtrl::contentIndex = 0; });
}  // namespace

// Gives an empty string both when no engine is running and when the setting is absent.
std::string VideoCtrl::PromotionLink() {
  Engine* e = Engine::currentOrNull();
  return e ? e->settings().GetString("promo.video_link", "") : "";
}

// The place sent with the panel's statistics: 1 while the home menu is active in the scene, 2
// otherwise, including when there is no menu.
int VideoCtrl::Placement() {
  MainMenu* menu = MainMenu::intance;
  return menu && menu->gameObject()->activeInHierarchy() ? 1 : 2;
}

void VideoCtrl::Start() {
  if (Button* b = m_ClickBtn.get(); b && !wired_) {
    // Guards against a second listener, which would count and open the link twice for one tap.
    wired_ = true;
    CompRef<VideoCtrl> self(this);
    b->onClick.AddListener([self] {
      if (VideoCtrl* v = self.get()) v->OnClick();
    });
  }
}

void VideoCtrl::OnEnable() {
  if (Text* t = m_TextList[0].get()) t->gameObject()->transform().SetLocalPosition({40, 0});
  if (Text* t = m_TextList[1].get()) t->gameObject()->transform().SetLocalPosition({40, -70});
  if (Text* t = m_TextList[0].get()) t->SetText(contentStrList[0]);
  contentIndex = 1;
  if (switchRoutine_) StopCoroutine(switchRoutine_);
  switchRoutine_ = StartCoroutine(Switch());
  Stats::Upload103Statistics(GlobalConfig::ID_103, "knife_ad_show", "", std::to_string(Placement()), "");
}

void VideoCtrl::OnDisable() {
  // Clearing the handle as well keeps the next OnEnable from stopping a routine that has already
  // ended.
  if (switchRoutine_) StopCoroutine(switchRoutine_);
  switchRoutine_ = {};
}

engine::Routine VideoCtrl::Switch() {
  for (;;) {
    co_await Wait(5.f);
    if (curIndex == 1) {
      curIndex = 0;
      nextIndex = 1;
    } else {
      curIndex = 1;
      nextIndex = 0;
    }
    Text* leaving = m_TextList[size_t(curIndex)].get();
    Text* incoming = m_TextList[size_t(nextIndex)].get();
    if (incoming) incoming->SetText(contentStrList[size_t(contentIndex)]);
    contentIndex = (contentIndex + 1) % 4;
    // Ten steps of 7 units make one 70-unit row in about half a second. The leaving line goes from
    // 7 up to 70 while the incoming one goes from -63 to 0, so they stay exactly one row apart.
    for (int i = 1; i <= 10; ++i) {
      if (leaving) leaving->gameObject()->transform().SetLocalPosition({40, 7.f * i});
      if (incoming) incoming->gameObject()->transform().SetLocalPosition({40, 7.f * i - 70});
      co_await Wait(0.05f);
    }
  }
}

void VideoCtrl::OnClick() {
  PlayerPrefs::SetInt(kClickedKey, 1);
  // Written out before the link opens, so the flag survives if the app is closed while the player
  // is away.
  PlayerPrefs::Save();
  Stats::Upload103Statistics(GlobalConfig::ID_103, "knife_ad_click", std::to_string((contentIndex + 1) % 4 + 1),
                             std::to_string(Placement()), "");
  CUtils::OpenURL(PromotionLink());
  // Switching the panel off also runs OnDisable, which stops the sliding routine.
  gameObject()->SetActive(false);
}

VideoCtrl* VideoCtrl::Make(GameObject* parent) {
  GameObject* root = UI::CreateElement("videoAdObj", parent, {620, 150}, {-200, 560});
  // It must be off before VideoCtrl is added, since OnEnable writes to the text lines that are
  // assigned only afterwards.
  root->SetActive(false);  // off until a scene switches it on (the home menu keeps it off)
  root->AddComponent<Image>()->color = Color{0.1f, 0.06f, 0.03f, 0.8f};
  auto* btn = root->AddComponent<Button>();
  GameObject* mask = UI::CreateElement("lines", root, {600, 70});
  Text* a = widgets::MakeText("line0", mask, "", 38, {560, 70});
  Text* b = widgets::MakeText("line1", mask, "", 38, {560, 70});
  auto* v = root->AddComponent<VideoCtrl>();
  v->m_TextList = {a, b};
  v->m_ClickBtn = btn;
  return v;
}
