#include "core/AutoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/Circle.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "core/RandomKnife.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "rewards/PropCtrl.h"

using namespace engine;

namespace core {

AutoPlayer* AutoPlayer::current = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("AutoPlayer", [] {
  AutoPlayer::current = nullptr;
});
}  // namespace

namespace {

float Wrap180(float deg) {
  float d = std::fmod(deg + 180.f, 360.f);
  if (d < 0) d += 360.f;
  return d - 180.f;
}

bool Clicked(const std::string& name) {
  if (!UI::FindActiveByName(name)) return false;
  return InputScript::Click(Engine::current(), name);
}

// Knife clearance, degrees of rim: half a stuck knife's width plus half the thrown one's, with
// room for a step of error. Below this a throw is a bounce.
constexpr float kMinClearance = 7.f;
// The gap a throw aims for when there is room: knives spread out, leaving room for later ones.
constexpr float kWantedClearance = 24.f;

}  // namespace

void AutoPlayer::Awake() {
  current = this;
  GameObject::DontDestroyOnLoad(gameObject());
}

void AutoPlayer::OnDestroy() {
  if (current == this) current = nullptr;
}

void AutoPlayer::Update() {
  if (stats.finished) return;
  double now = Time::time();
  if (startTime_ < 0) startTime_ = now;
  stats.simSeconds = now - startTime_;
  double limit = options.maxSimSeconds > 0 ? options.maxSimSeconds : 90.0 * options.stages + 60.0;
  Track();
  if (stats.finished) return;
  if (stats.simSeconds > limit) {
    Log::warn("autoplay: out of time after", stats.simSeconds, "s with", stats.stagesCleared, "stages cleared");
    stats.timedOut = true;
    stats.finished = true;
    return;
  }
  HandlePanels();
  ConsiderThrow();
}

void AutoPlayer::Track() {
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm) return;
  int st = GameManager::Stage();
  if (lastStage_ > 0 && st > lastStage_) stats.stagesCleared += st - lastStage_;
  lastStage_ = st;
  if (lastLife_ >= 0 && gm->gameLife < lastLife_ && gm->gameLife < 1000) stats.livesLost += lastLife_ - gm->gameLife;
  lastLife_ = gm->gameLife;
  if (wasGameOver_ && !GameManager::isGameOver) ++stats.continues;
  if (GameManager::isGameOver) lostOnStage_ = st;
  wasGameOver_ = GameManager::isGameOver;
  if (GameObject* over = gm->gameOverView.get(); over && over->activeInHierarchy()) {
    stats.gameOver = true;
    stats.finished = true;
  }
  if (stats.stagesCleared >= options.stages) stats.finished = true;
}

void AutoPlayer::HandlePanels() {
  double now = Time::time();
  if (now < nextPanelAction_) return;
  // A full-screen ad: a player closes an interstitial at once, but sits out a rewarded ad's
  // countdown (read off the screen) so the reward is granted.
  if (GameObject* close = UI::FindActiveByName("adCloseBtn")) {
    GameObject* page = close->parentObject();
    Transform* cd = page ? page->transform().Find("adCountdown") : nullptr;
    Text* t = cd ? cd->gameObject()->GetComponent<Text>() : nullptr;
    bool counting = t && t->text().rfind("Reward in", 0) == 0;
    if (!counting) Clicked("adCloseBtn");
    nextPanelAction_ = now + 0.5;
    return;
  }
  // The cash-reward service's pages (the slot page at a break): closed like a player would.
  if (Clicked("brivoCloseBtn")) {
    nextPanelAction_ = now + 0.5;
    return;
  }
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm) {
    // On the home menu: past the newcomer's welcome (collecting the first reward it offers), then
    // press play; in another scene (the lucky draw): go home first.
    if (Clicked("CloseBtn") || Clicked("m_ClickOutBtn") || Clicked("playBtn") || Clicked("homeBtn"))
      nextPanelAction_ = now + 1.0;
    return;
  }
  if (GameObject* offer = gm->adsShowView.get(); offer && offer->activeInHierarchy()) {
    if (options.continues && gm->usedAdContinue > 0) Clicked("watchAdBtn");
    else Clicked("noThanksBtn");
    nextPanelAction_ = now + 1.0;
    return;
  }
  if (RandomKnife* rk = gm->randomKnifeObj.get(); rk && rk->IsShow()) {
    // Let the game pick one of the three skins (ignored while the pictures shuffle).
    if (!Clicked("randomClickBtn")) Clicked("chooseKnifeBtn0");
    nextPanelAction_ = now + 0.5;
  }
}

int StepsToRim(const Circle& c, const Knife& k) {
  const float dt = Time::unscaledDeltaTime() * Time::timeScale();
  Vec2 centre = c.transform().position();
  float radius = c.radius * c.transform().lossyScale().x;
  float gap = (centre.y - radius) - k.transform().position().y;
  Rigidbody2D* body = k.rb.get();
  float g = 9.81f * (body ? body->gravityScale() : 1.f);
  float mass = body ? std::max(0.01f, body->mass()) : 1.f;
  float v = k.speed / mass;
  int steps = 0;
  for (float y = 0, vel = v; y < gap && steps < 600; ++steps) {
    vel -= g * dt;
    y += vel * dt;
  }
  return steps;
}

void AutoPlayer::ConsiderThrow() {
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm || GameManager::isGameOver || gm->inBossTransition()) return;
  int64_t frame = Time::frameCount();
  if (frame <= knifeSeen_ + 2) return;  // the last tap is still on its way
  Circle* c = gm->currentCircle.get();
  Knife* k = gm->currentKnife.get();
  if (options.blindTapSeconds > 0) {
    double now = Time::time();
    if (nextBeat_ < 0) nextBeat_ = now + options.blindTapSeconds;
    if (now < nextBeat_) return;
    while (nextBeat_ <= now) nextBeat_ += options.blindTapSeconds;
    if (!c || c->bursting || !k || k->isFire) return;  // nothing to throw on this beat
    InputScript::TapCenter(Engine::current());
    knifeSeen_ = int(frame);
    ++stats.knives;
    return;
  }
  if (!c || !c->gameObject()->activeInHierarchy() || c->bursting || !k || k->isFire) {
    waitingSince_ = -1;
    return;
  }
  // The knife slides into place when it is made; aim once it stands still.
  if (k->transform().localPosition().y < -1e-3f) return;
  double now = Time::time();
  if (waitingSince_ < 0) waitingSince_ = now;

  Vec2 centre = c->transform().position();
  // From this frame's reading: the tap lands next frame, and contact shows after its step.
  int ahead = StepsToRim(*c, *k) + 1;

  // Where each knife in the wood is on the target, and the widest gap between them.
  std::vector<float> psi;
  float a0 = c->currentAngle();
  for (const ObjRef& r : c->transform().children()) {
    GameObject* o = r.get();
    if (!o || o->tag() != "Knife") continue;
    Knife* stuck = o->GetComponent<Knife>();
    if (!stuck || !stuck->isHitted) continue;
    BoxCollider2D* col = stuck->colliders[0].get();
    if (!col || !col->enabled()) continue;  // knocked off: falling away
    Vec2 d = o->transform().position() - centre;
    psi.push_back(std::atan2(d.y, d.x) * kRad2Deg - a0);
  }
  float wanted = kWantedClearance;
  if (!psi.empty()) {
    std::vector<float> s;
    for (float p : psi) s.push_back(std::fmod(std::fmod(p, 360.f) + 360.f, 360.f));
    std::sort(s.begin(), s.end());
    float widest = 360.f - (s.back() - s.front());
    for (size_t i = 1; i < s.size(); ++i) widest = std::max(widest, s[i] - s[i - 1]);
    wanted = std::clamp(widest / 2.f - 3.f, kMinClearance, kWantedClearance);
  }
  // A target that never brings a wide gap down: take smaller ones as time goes by.
  double waited = now - waitingSince_;
  if (waited > 3.0) wanted = std::max(kMinClearance - 1.f, wanted - 2.f * float(waited - 3.0));

  float margin = 180.f;
  for (int n : {ahead - 1, ahead, ahead + 1}) {
    float a = c->PredictAngle(std::max(0, n));
    for (float p : psi) margin = std::min(margin, std::fabs(Wrap180(p + a + 90.f)));
  }
  const int stage = GameManager::Stage();
  if (options.loseEvery > 0 && stage % options.loseEvery == 0 && lostOnStage_ != stage) {
    // Playing to lose: throw when the knife will meet one in the wood. Bare wood gets a knife at
    // once, and that knife is the one to hit next. A slow target takes a few seconds to bring
    // it round; a jerky one that never brings it close is met with a wider aim, still well
    // inside a knife's width (a throw that sticks instead only brings the stage's end closer).
    float hit = std::min(kMinClearance - 2.f, 3.f + (waited > 6.0 ? float(waited - 6.0) : 0.f));
    if (!psi.empty() && margin >= hit) return;
  } else if (margin < wanted) {
    return;
  }
  InputScript::TapCenter(Engine::current());
  knifeSeen_ = int(frame);
  waitingSince_ = -1;
  ++stats.knives;
}

AutoPlayer* StartAutoplay(Engine& e, const AutoplayOptions& options) {
  (void)e;
  GameObject* obj = GameObject::Create("AutoPlayer");
  auto* bot = obj->AddComponent<AutoPlayer>();
  bot->options = options;
  return bot;
}

bool AutoplayFinished() { return AutoPlayer::current && AutoPlayer::current->stats.finished; }

std::string AutoplaySummary(double wallSeconds) {
  AutoPlayer* bot = AutoPlayer::current;
  if (!bot) return {};
  const AutoplayStats& s = bot->stats;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "autoplay: stages_cleared=%d lives_lost=%d continues=%d knives=%d sim_s=%.1f wall_s=%.2f game_over=%d",
                s.stagesCleared, s.livesLost, s.continues, s.knives, s.simSeconds, wallSeconds, s.gameOver ? 1 : 0);
  return buf;
}

AutoplayStats RunAutoplay(Engine& e, const AutoplayOptions& options) {
  auto wall0 = std::chrono::steady_clock::now();
  if (e.scenes().activeScene() != "GameScene") e.scenes().LoadSceneNow("GameScene");
  AutoPlayer* bot = StartAutoplay(e, options);
  CompRef<AutoPlayer> ref(bot);
  while (ref && !ref->stats.finished && e.Step()) {
  }
  AutoplayStats s = ref ? ref->stats : AutoplayStats{};
  s.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  if (ref) {
    ref->stats.wallSeconds = s.wallSeconds;
    GameObject::Destroy(ref->gameObject());
    e.Step();
  }
  return s;
}

LevelCheckResult RunLevelCheck(Engine& e, std::ostream& out, int first, int count) {
  LevelCheckResult result;
  auto data = LevelData::Default();
  const int templates = int(data->circleTemplates.size());
  const int bosses = int(data->newBossTemplates.size());
  const int end = count < 0 ? templates : std::min(templates, first + count);
  for (int i = std::max(0, first); i < end; ++i) {
    int stage = i < 50 ? i + 1 : 51 + (i - 50);
    const CircleTemplate& tpl = data->circleTemplates[size_t(i)];
    int layouts = int(tpl.RandomLevels.size());
    for (int l = 0; l < layouts; ++l) {
      Circle::s_ForceLevelIndex = l;
      // Boss stages take their layouts from these entries: every boss look gets its turns.
      GamePlayManager::s_ForceBossIndex = LevelRules::IsBossStage(stage) && bosses > 0 ? (i / 5 + l) % bosses : -1;
      PropCtrl::s_StartLevel = stage;
      e.scenes().LoadSceneNow("GameScene");
      AutoplayOptions opt;
      opt.stages = 1;
      opt.maxSimSeconds = 120;
      AutoplayStats s = RunAutoplay(e, opt);
      ++result.runs;
      result.livesLost += s.livesLost;
      if (s.stagesCleared < 1) {
        char line[256];
        std::snprintf(line, sizeof line, "%s layout %d (stage %d): %s", tpl.name.c_str(), l, stage,
                      s.gameOver ? "game over" : (s.timedOut ? "not cleared in 120 s" : "not cleared"));
        result.failed.push_back(line);
        out << "levelcheck: FAIL " << line << "\n";
      }
    }
  }
  Circle::s_ForceLevelIndex = -1;
  GamePlayManager::s_ForceBossIndex = -1;
  PropCtrl::s_StartLevel = 1;
  result.failures = int(result.failed.size());
  out << "levelcheck: runs=" << result.runs << " failures=" << result.failures << " lives_lost=" << result.livesLost
      << "\n";
  return result;
}

void RunDifficultyCurve(Engine& e, std::ostream& csv, int stages, int seeds, double blindTapSeconds) {
  csv << "stage,seed,bot_seconds,bot_cleared,bot_lives_lost,blind_lives_lost,blind_cleared\n";
  for (int stage = 1; stage <= stages; ++stage) {
    for (int seed = 1; seed <= seeds; ++seed) {
      AutoplayStats runs[2];
      for (int blind = 0; blind < 2; ++blind) {
        // The same draws (layout, boss look, apples and items) for both players of a seed.
        Random::Global().Seed(uint64_t(stage) * 7919u + uint64_t(seed));
        PropCtrl::s_StartLevel = stage;
        e.scenes().LoadSceneNow("GameScene");
        AutoplayOptions opt;
        opt.stages = 1;
        opt.maxSimSeconds = 120;
        opt.blindTapSeconds = blind ? blindTapSeconds : 0;
        runs[blind] = RunAutoplay(e, opt);
      }
      const AutoplayStats& bot = runs[0];
      const AutoplayStats& tap = runs[1];
      char line[160];
      std::snprintf(line, sizeof line, "%d,%d,%.3f,%d,%d,%d,%d\n", stage, seed, bot.simSeconds, bot.stagesCleared > 0,
                    bot.livesLost, tap.livesLost, tap.stagesCleared > 0);
      csv << line << std::flush;
    }
  }
  PropCtrl::s_StartLevel = 1;
}

std::vector<int> RunBlindGames(Engine& e, int seeds, double blindTapSeconds) {
  std::vector<int> reached;
  for (int seed = 1; seed <= seeds; ++seed) {
    Random::Global().Seed(uint64_t(seed) * 104729u);
    PropCtrl::s_StartLevel = 1;
    e.scenes().LoadSceneNow("GameScene");
    AutoplayOptions opt;
    opt.stages = 1000;
    opt.maxSimSeconds = 1800;
    opt.blindTapSeconds = blindTapSeconds;
    AutoplayStats s = RunAutoplay(e, opt);
    reached.push_back(1 + s.stagesCleared);
  }
  return reached;
}

}  // namespace core
