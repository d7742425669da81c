/*
 * Turns the authored level JSON into templates, and holds the arithmetic that maps a stage number
 * to a template, a wood skin and a layout. Parse works from the outside in: template list,
 * template, then its legs and layouts. The readers append to one shared list of problems and
 * return false on a bad value, so that the caller decides what to drop or replace. Default() hands
 * out the set given to SetDefault if there is one, otherwise the file's data, cached after the
 * first read, with BuiltIn as the last resort.
 */
#include "core/LevelData.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Resources.h"

using nlohmann::json;

namespace {

// A missing key counts as success and leaves *out alone, so the struct's own default survives.
// Only a value that is present and wrong is reported.
bool ReadFloat(const json& j, const char* key, float* out, std::vector<std::string>* problems, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    problems->push_back(where + ": \"" + key + "\" is not a number");
    return false;
  }
  *out = it->get<float>();
  return true;
}

// Values are appended as they are checked, so [10, "x", 20] leaves 10 in *out before false comes
// back. The caller has to discard the whole record on failure, as ParseTemplate does with its
// layout.
bool ReadAngles(const json& j, const char* key, std::vector<float>* out, std::vector<std::string>* problems,
                const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array()) {
    problems->push_back(where + ": \"" + key + "\" is not a list");
    return false;
  }
  for (const json& v : *it) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
      problems->push_back(where + ": \"" + key + "\" holds a value that is not a number");
      return false;
    }
    out->push_back(v.get<float>());
  }
  return true;
}

bool ParseLeg(const json& j, RotationVariation* leg, std::vector<std::string>* problems, const std::string& where) {
  if (!j.is_object()) {
    problems->push_back(where + ": not an object");
    return false;
  }
  bool ok = ReadFloat(j, "time", &leg->time, problems, where) && ReadFloat(j, "z", &leg->z, problems, where);
  if (!ok) return false;
  // A leg is a turn spread over its time, so zero and negative times are refused. An absent "time"
  // passes with the default of 1.
  if (leg->time <= 0) {
    problems->push_back(where + ": \"time\" must be above 0");
    return false;
  }
  auto c = j.find("curve");
  if (c != j.end()) {
    if (!c->is_array()) {
      problems->push_back(where + ": \"curve\" is not a list of [time, value] samples");
      return false;
    }
    engine::AnimationCurve curve;
    for (const json& k : *c) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
        problems->push_back(where + ": a curve sample is not [time, value]");
        return false;
      }
      float t = k[0].get<float>(), v = k[1].get<float>();
      // Times must rise strictly: [0, 0], [0.5, 1], [0.5, 0] fails at the third sample because 0.5
      // <= 0.5. The empty() test keeps back() from being called before the first sample is stored.
      if (!std::isfinite(t) || !std::isfinite(v) || (!curve.keys.empty() && t <= curve.keys.back().time)) {
        problems->push_back(where + ": curve sample times must rise");
        return false;
      }
      curve.keys.push_back({t, v});
    }
    // With no sample or just one there is nothing to move between, so the leg keeps its linear
    // default and no problem is reported. Filling a local curve first means leg->curve is never
    // left half read.
    if (curve.keys.size() >= 2) leg->curve = std::move(curve);
  }
  return true;
}

bool ParseLayout(const json& j, LevelVariation* lv, std::vector<std::string>* problems, const std::string& where) {
  if (!j.is_object()) {
    problems->push_back(where + ": not an object");
    return false;
  }
  // The chain stops at the first bad field, so a layout adds at most one problem however many of
  // its fields are wrong.
  return ReadFloat(j, "applePosibility", &lv->applePosibility, problems, where) &&
         ReadAngles(j, "AppleAngles", &lv->AppleAngles, problems, where) &&
         ReadAngles(j, "KnifeAngles", &lv->KnifeAngles, problems, where) &&
         ReadFloat(j, "bombPosibility", &lv->bombPosibility, problems, where) &&
         ReadAngles(j, "BombAngles", &lv->BombAngles, problems, where) &&
         ReadFloat(j, "shakeKnifePosibility", &lv->shakeKnifePosibility, problems, where) &&
         ReadAngles(j, "ShakeKnifeAngles", &lv->ShakeKnifeAngles, problems, where) &&
         ReadFloat(j, "freezePosibility", &lv->freezePosibility, problems, where) &&
         ReadAngles(j, "FreezeAngles", &lv->FreezeAngles, problems, where) &&
         ReadFloat(j, "hpPosibility", &lv->hpPosibility, problems, where) &&
         ReadAngles(j, "HPAngle", &lv->HPAngle, problems, where);
}

// Faults differ in weight. A bad text field, knife count, boss flag, radius or rotation list
// rejects the whole template; a bad leg is dropped alone; a bad layout is replaced by an empty
// one.
bool ParseTemplate(const json& j, CircleTemplate* t, std::vector<std::string>* problems, const std::string& where) {
  if (!j.is_object()) {
    problems->push_back(where + ": not an object");
    return false;
  }
  auto str = [&](const char* key, std::string* out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) {
      problems->push_back(where + ": \"" + key + "\" is not text");
      return false;
    }
    *out = it->get<std::string>();
    return true;
  };
  if (!str("name", &t->name) || !str("woodSprite", &t->woodSprite) || !str("hitParticle", &t->hitParticle) ||
      !str("woodHitSfx", &t->woodHitSfx) || !str("LasthitSfx", &t->LasthitSfx))
    return false;
  // The name has to be read before this, so that later problems can carry it, as in
  // "circleTemplates[3] (Wood) leg 0: not an object".
  std::string at = where + (t->name.empty() ? "" : " (" + t->name + ")");
  if (auto it = j.find("totalKnife"); it != j.end()) {
    // The range is checked at 64 bits before the value is narrowed to int, so a huge number cannot
    // wrap into 1 to 100. A value written as 5.0 is refused too, because the JSON library stores
    // it as floating point.
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100) {
      problems->push_back(at + ": \"totalKnife\" must be a whole number from 1 to 100");
      return false;
    }
    t->totalKnife = it->get<int>();
  }
  if (auto it = j.find("isBoss"); it != j.end()) {
    if (!it->is_boolean()) {
      problems->push_back(at + ": \"isBoss\" is not true or false");
      return false;
    }
    t->isBoss = it->get<bool>();
  }
  if (!ReadFloat(j, "radius", &t->radius, problems, at)) return false;
  if (t->radius <= 0.1f) {
    problems->push_back(at + ": \"radius\" is too small");
    return false;
  }
  if (auto it = j.find("RandomRotation"); it != j.end()) {
    if (!it->is_array()) {
      problems->push_back(at + ": \"RandomRotation\" is not a list");
      return false;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      RotationVariation leg;
      // A failed leg is skipped and the later ones move up, unlike the layouts below, which keep
      // their indices. The number in the message is the leg's place in the file.
      if (ParseLeg((*it)[i], &leg, problems, at + " leg " + std::to_string(i))) t->RandomRotation.push_back(leg);
    }
  }
  // A value that is not a list is no error of its own here: it is passed over like a missing key,
  // and the empty check below supplies a layout.
  if (auto it = j.find("RandomLevels"); it != j.end() && it->is_array()) {
    for (size_t i = 0; i < it->size(); ++i) {
      LevelVariation lv;
      if (ParseLayout((*it)[i], &lv, problems, at + " layout " + std::to_string(i))) {
        t->RandomLevels.push_back(std::move(lv));
      } else {
        // Keep the indices of the layouts after it: an empty layout stands in for the bad one.
        t->RandomLevels.push_back(LevelVariation{});
      }
    }
  }
  if (t->RandomLevels.empty()) {
    // The target needs at least one layout; an empty one places nothing.
    problems->push_back(at + ": no layouts; an empty one is used");
    t->RandomLevels.push_back(LevelVariation{});
  }
  return true;
}

// A target that turns steadily and holds nothing: playable, and it pays nothing it should not.
CircleTemplate StandInTemplate() {
  CircleTemplate t;
  t.name = "StandIn";
  // -360 degrees over 4.5 seconds is one clockwise turn at 80 degrees a second.
  t.RandomRotation.push_back({4.5f, -360.f, engine::AnimationCurve::Linear()});
  t.RandomLevels.push_back(LevelVariation{});
  return t;
}

}  // namespace

bool LevelData::Parse(const json& j, LevelData* out, std::vector<std::string>* problems) {
  *out = LevelData{};
  if (!j.is_object()) {
    problems->push_back("level data is not a JSON object");
    return false;
  }
  // Stages pick normal templates by index: a bad one keeps its slot with a plain stand-in, so every
  // later stage still gets the template it was authored with. A boss stage draws its look at
  // random, so a bad boss is left out: a stand-in there would be a plain target on a boss stage.
  auto list = [&](const char* key, std::vector<CircleTemplate>* dst, bool keepSlots) {
    int good = 0;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) {
      problems->push_back(std::string("\"") + key + "\" is missing or not a list");
      return good;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      CircleTemplate t;
      const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
      if (ParseTemplate((*it)[i], &t, problems, where)) {
        dst->push_back(std::move(t));
        ++good;
      } else if (keepSlots) {
        problems->push_back(where + ": a plain target stands in for it");
        dst->push_back(StandInTemplate());
      } else {
        problems->push_back(where + ": left out");
      }
    }
    return good;
  };
  // Both lists are read before the result is worked out, so boss problems are reported even when
  // no normal template was usable.
  const int goodNormal = list("circleTemplates", &out->circleTemplates, true);
  const int goodBoss = list("newBossTemplates", &out->newBossTemplates, false);
  if (out->circleTemplates.size() < 55)
    problems->push_back("only " + std::to_string(out->circleTemplates.size()) +
                        " normal templates; stages past the last one reuse it");
  return goodNormal > 0 && goodBoss > 0;
}

LevelData LevelData::BuiltIn() {
  LevelData d;
  CircleTemplate t;
  t.name = "Wood";
  t.RandomRotation.push_back({4.5f, -360.f, engine::AnimationCurve::Linear()});
  LevelVariation lv;
  lv.applePosibility = 1;
  lv.AppleAngles = {30.f};
  t.RandomLevels.push_back(lv);
  d.circleTemplates.push_back(t);
  // Copied after the leg and layout were added, so the boss turns the same way and carries the
  // same apple; only the fields set below differ.
  CircleTemplate b = t;
  b.name = "CheeseBoss";
  b.isBoss = true;
  b.woodSprite = "wood/boss_0";
  b.radius = 2.04f;
  d.newBossTemplates.push_back(b);
  return d;
}

namespace {
// The pointer lives inside a function so that it is constructed on first use, whatever order the
// static objects of different files are initialised in.
std::shared_ptr<const LevelData>& Override() {
  static std::shared_ptr<const LevelData> data;
  return data;
}
// Back to the values of a fresh launch whenever an engine starts: the shipped level data. (What
// was read from the shipped file stays cached; it does not change while the process runs.)
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("LevelData", [] { Override() = nullptr; });
}  // namespace

void LevelData::SetDefault(std::shared_ptr<const LevelData> data) { Override() = std::move(data); }

std::shared_ptr<const LevelData> LevelData::Default() {
  // Checked on every call and ahead of the cache, so SetDefault takes effect even after the file
  // has been read, and clearing it brings the cached data back.
  if (Override()) return Override();
  static std::shared_ptr<const LevelData> cached;
  if (cached) return cached;
  auto data = std::make_shared<LevelData>();
  std::vector<std::string> problems;
  auto j = engine::Resources::LoadJson("levels/levels");
  // Parse may return true and still list problems, which is why they are logged whatever the
  // result. On failure the partly filled data is overwritten as a whole.
  bool ok = j && Parse(*j, data.get(), &problems);
  for (const std::string& p : problems) engine::Log::warn("level data:", p);
  if (!ok) {
    engine::Log::error("level data: data/levels/levels.json is missing or unusable; playing a built-in target");
    *data = BuiltIn();
  }
  // The built-in set is cached as well, so a failed load is not tried again on the next call.
  cached = data;
  return cached;
}

namespace LevelRules {

// Stage 0 also satisfies this, so a caller that counts from 0 would start on a boss.
bool IsBossStage(int stage) { return stage % 5 == 0; }

// Stage 50 gives 49, 51 gives 50, 55 gives 54 and 56 is back at 50. The max() keeps stage 0 and
// below at the first template.
int TemplateIndex(int stage) {
  if (stage <= 50) return std::max(0, stage - 1);
  return 50 + ((stage - 1) % 5);
}

// Subtracting 3 for each full 15 stages is the same as taking stage / 5 modulo 3. Stage 37 gives 7
// - 2 * 3 = 1, and stage 15 gives 3 - 3 = 0.
int WoodSkin(int stage) { return stage / 5 - (stage / 15) * 3; }

std::string BossDisplayName(const std::string& templateName) {
  std::string s = templateName;
  // Each pass removes four characters and searches again from the start, so the loop ends and no
  // "Boss" is left, not even one formed by joining the two sides of a cut.
  for (size_t p; (p = s.find("Boss")) != std::string::npos;) s.erase(p, 4);
  return s;
}

int ChooseLevelIndex(int stage, int rewardType, bool appleModel, int listLength, int current, int& type2RandomIndex) {
  engine::Random& rnd = engine::Random::Global();
  int index = current;
  if (appleModel) {
    index = rnd.Range(0, 19);
  } else {
    switch (rewardType) {
      case 1: index = 0; break;
      case 2:
        // Refreshed only when this branch runs on stage 1, 6, 11 and so on; under another reward
        // type or in appleModel the old draw stays. A draw of 20 at stage 6 keeps type 2 in the
        // middle band until stage 10, though each call still draws its own index within that band.
        if (stage % 5 == 1) type2RandomIndex = rnd.Range(1, 41);
        if (type2RandomIndex < 14) index = rnd.Range(1, 7);
        else if (type2RandomIndex < 26) index = rnd.Range(13, 16);
        else index = rnd.Range(16, 19);
        break;
      case 3: index = rnd.Range(7, 10); break;
      case 4: index = rnd.Range(10, 13); break;
      default: break;
    }
  }
  // An empty list must be caught before the clamp, which would otherwise work from -1. With a
  // single layout, as in BuiltIn, every draw ends at 0.
  if (listLength <= 0) return 0;
  if (index >= listLength) index = listLength - 1;
  if (index < 0) index = 0;
  return index;
}

}  // namespace LevelRules
