/*
 * Keeps the player's numbers for the scenes: score, stage, game-over flag and chosen skin live in
 * static fields, while best score, apples, money, switches and gift time go straight to the
 * preference store under the header's keys. Setting the score or stage also pushes a redraw into
 * the running game's HUD, and setting the apples redraws the top bar. The gift and view-size
 * queries are worked out on each call from the clock and the main camera.
 */
#include "core/GameManager.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "shell/TopBar.h"

using engine::PlayerPrefs::GetInt;
using engine::PlayerPrefs::SetInt;

bool GameManager::isGameOver = false;
std::shared_ptr<const KnifeTemplate> GameManager::selectedKnifeTemplate;
int GameManager::_score = 0;
int GameManager::_stage = 0;

// Back to the values of a fresh launch whenever an engine starts (in class scope, for _score and
// _stage).
const bool GameManager::resetRegistered_ = engine::RegisterProcessReset("GameManager", [] {
  isGameOver = false;
  selectedKnifeTemplate.reset();
  _score = 0;
  _stage = 0;
});

int GameManager::score() { return _score; }

void GameManager::SetScore(int v) {
  _score = v;
  // Outside a game there is no HUD to redraw, so the value is just stored.
  if (GamePlayManager::instance) GamePlayManager::instance->UpdateLable();
}

int GameManager::Stage() { return _stage; }

void GameManager::SetStage(int v) {
  _stage = v;
  if (GamePlayManager::instance) GamePlayManager::instance->UpdateLable();
}

int GameManager::HighScore() { return GetInt(kHighScoreKey, 0); }
void GameManager::SetHighScore(int v) { SetInt(kHighScoreKey, v); }

int GameManager::Apple() { return GetInt(kAppleKey, 0); }

void GameManager::SetApple(int v) {
  SetInt(kAppleKey, v);
  TopBar::ShowApples(GetInt(kAppleKey, 0));
}

float GameManager::Money() { return engine::PlayerPrefs::GetFloat(kMoneyKey, 0.f); }
void GameManager::SetMoney(float v) { engine::PlayerPrefs::SetFloat(kMoneyKey, v); }

int GameManager::SelectedKnifeIndex() { return GetInt(kSelectedKnifeKey, 0); }
void GameManager::SetSelectedKnifeIndex(int v) { SetInt(kSelectedKnifeKey, v); }

bool GameManager::Sound() { return GetInt(kSoundKey, 1) == 1; }
void GameManager::SetSound(bool on) { SetInt(kSoundKey, on ? 1 : 0); }

bool GameManager::Vibration() { return GetInt(kVibrationKey, 1) == 1; }
void GameManager::SetVibration(bool on) { SetInt(kVibrationKey, on ? 1 : 0); }

bool GameManager::Music() { return GetInt(kMusicKey, 1) == 1; }
void GameManager::SetMusic(bool on) { SetInt(kMusicKey, on ? 1 : 0); }

engine::DateTime GameManager::NextGiftTime() {
  engine::DateTime now = engine::DateTime::Now();
  std::string text = engine::PlayerPrefs::GetString(kNextGiftKey, "");
  if (text.empty()) return now;
  errno = 0;
  char* end = nullptr;
  long long fileTime = std::strtoll(text.c_str(), &end, 10);
  // Catches a number out of range (through errno, cleared above because strtoll sets it only on
  // failure), text with no number at its start, and trailing characters such as "12x".
  if (errno != 0 || end == text.c_str() || *end != '\0') {
    engine::Log::warn("GameManager: stored gift time", "'" + text + "'", "is not a number; the gift is due now");
    return now;
  }
  return engine::DateTime::FromFileTime(fileTime);
}

void GameManager::SetNextGiftTime(engine::DateTime t) {
  engine::PlayerPrefs::SetString(kNextGiftKey, std::to_string(t.ToFileTime()));
}

double GameManager::RemendingTimeSpanForGift() {
  return NextGiftTime().SecondsSince(engine::DateTime::Now());
}

bool GameManager::GiftAvalible() { return RemendingTimeSpanForGift() <= 0; }

float GameManager::ScreenHeight() {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->orthographicSize * 2.f : 0.f;
}

// In a view 10 units high the cap is 5.625: a landscape view 20 units wide gives 5.625, a narrow
// one of 4.5 stays 4.5.
float GameManager::PlayWidth() { return std::min(ScreenWidth(), ScreenHeight() * 9.f / 16.f); }

float GameManager::ScreenWidth() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || cam->pixelHeight() <= 0) return 0.f;
  // World units per pixel times the width in pixels: 10 units over 1920 pixels, 1080 pixels
  // across, give 5.625.
  return ScreenHeight() / float(cam->pixelHeight()) * float(cam->pixelWidth());
}
