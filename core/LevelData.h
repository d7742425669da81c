#pragma once
// What varies from stage to stage: the target templates with their turning legs and layouts (the
// authored data in data/levels/levels.json, made by tools/levelgen), and the fixed rules that pick
// a template, a wood skin and a layout for a stage.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Tween.h"

// One leg of a target's turning.
struct RotationVariation {
  float time = 1;  // seconds the leg lasts
  float z = 0;     // degrees added to the target's angle; positive turns counter-clockwise
  engine::AnimationCurve curve = engine::AnimationCurve::Linear();  // 0..1 progress over the leg
};

// One layout: what already sits on the target when it appears. Each group but the knives appears
// all together or not at all, by one draw against its chance.
struct LevelVariation {
  float applePosibility = 0.5f;
  std::vector<float> AppleAngles;
  std::vector<float> KnifeAngles;  // always placed
  float bombPosibility = 0.5f;
  std::vector<float> BombAngles;
  float shakeKnifePosibility = 0.5f;
  std::vector<float> ShakeKnifeAngles;
  float freezePosibility = 0.5f;
  std::vector<float> FreezeAngles;
  float hpPosibility = 0.5f;
  std::vector<float> HPAngle;
};

// A target template as authored: its look and the values its stages play with.
struct CircleTemplate {
  std::string name;
  int totalKnife = 5;
  std::vector<RotationVariation> RandomRotation;
  std::vector<LevelVariation> RandomLevels;
  bool isBoss = false;
  std::string woodSprite = "wood/wood_0";  // art name
  float radius = 1.85f;                     // collider radius, local units (the rim)
  std::string hitParticle;                  // art of its own hit effect; empty = the shared one
  std::string woodHitSfx = "sound/wood_hit";
  std::string LasthitSfx = "sound/last_hit";
};

struct LevelData {
  std::vector<CircleTemplate> circleTemplates;   // normal targets, by template index
  std::vector<CircleTemplate> newBossTemplates;  // boss looks

  // Reads a level file's JSON. Bad records are skipped and each problem is appended to
  // `problems`; returns false when nothing usable is left (no normal or no boss template).
  static bool Parse(const nlohmann::json& j, LevelData* out, std::vector<std::string>* problems);
  // The game's level data from the resource "levels/levels", parsed once and shared. A missing or
  // unusable file is logged and replaced by a small built-in set, so a game can always be played.
  static std::shared_ptr<const LevelData> Default();
  // Replaces what Default() gives (tests and the level tools); null goes back to the file's data.
  static void SetDefault(std::shared_ptr<const LevelData> data);
  // A plain turning target, used when the authored data cannot be read.
  static LevelData BuiltIn();
};

namespace LevelRules {
// Stage N is a boss stage exactly when N % 5 == 0.
bool IsBossStage(int stage);
// Index into the normal template list: N - 1 up to stage 50, then 50 + (N - 1) % 5.
int TemplateIndex(int stage);
// Wood skin k = (N / 5) % 3 (0: the template's own wood, 1 and 2: the shared woods).
int WoodSkin(int stage);
// A boss's display name: its template name without "Boss".
std::string BossDisplayName(const std::string& templateName);
// The layout index a new target uses. `appleModel` is money-free mode; `type2RandomIndex` is the
// process-wide draw shared by the five stages of a block (refreshed on a block's first stage).
// `current` is the index kept for an unknown reward type; the result is clamped to the list.
int ChooseLevelIndex(int stage, int rewardType, bool appleModel, int listLength, int current, int& type2RandomIndex);
}  // namespace LevelRules
