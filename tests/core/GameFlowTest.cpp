// The game-scene controller: stage advance with the boss intro and outro, the random-knife
// hand-off, the HUD labels, "MaxLevel", the scene's buttons, and the statistics it reports.
#include "core/GeneralFunction.h"
#include "GameFixture.h"

#include "engine/Prefs.h"
#include "services/GlobalConfig.h"

using namespace coretest;
using engine::GameObject;

namespace {
std::string Str(const engine::HostValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  return "?";
}
// Arguments as the statistics host receives them: fun id, code, object, tab, entrance.
std::vector<std::string> Strs(const engine::HostArgs& a) {
  std::vector<std::string> out;
  for (const auto& v : a) out.push_back(Str(v));
  return out;
}
}  // namespace

class GameFlowTest : public GameTest {};

TEST_F(GameFlowTest, BossIntroPlaysBeforeStageFiveAndTheOutroHandsOverARandomKnife) {
  LevelVariation lv = Layout();
  lv.KnifeAngles = {200};
  LevelData::SetDefault(Levels(Tpl("W", 2, Turning(-150), lv)));
  LoadGame(4);
  ClearStage();
  // Stage 5 is set up only after the two seconds of the boss banner.
  ASSERT_EQ(GameManager::Stage(), 5);
  EXPECT_TRUE(gm()->bossFightStart->activeSelf());
  EXPECT_TRUE(gm()->bossFightEffect->activeSelf());
  EXPECT_EQ(circle(), nullptr);
  RunSeconds(1.9);
  EXPECT_EQ(circle(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return circle() != nullptr; }, 0.3));
  EXPECT_FALSE(gm()->bossFightStart->activeSelf());
  EXPECT_TRUE(circle()->isBoss);
  EXPECT_TRUE(gm()->bossStage->activeSelf());
  EXPECT_FALSE(gm()->normalStage->activeSelf());

  ClearStage();
  ASSERT_EQ(GameManager::Stage(), 6);
  EXPECT_TRUE(gm()->bossFightEnd->activeSelf());
  EXPECT_TRUE(gm()->currentBossName.empty());
  ASSERT_TRUE(RunUntil([&] { return gm()->randomKnifeObj->IsShow(); }, 2.2));
  EXPECT_FALSE(gm()->bossFightEnd->activeSelf());
  // The next stage waits for the offer to be closed.
  RunSeconds(3);
  EXPECT_EQ(circle(), nullptr);
  ASSERT_TRUE(Click("randomClickBtn"));
  EXPECT_FALSE(gm()->randomKnifeObj->IsShow());
  int chosen = RandomKnife::chooseKnifeIdx;
  ASSERT_GE(chosen, 0);
  EXPECT_NE(chosen, GameManager::SelectedKnifeIndex());
  ASSERT_TRUE(WaitForKnife(1));
  EXPECT_EQ(GameManager::Stage(), 6);
  // Thrown knives use the won skin; the layout's knives keep the default one.
  auto art = [](Knife* k) { return k->spriteRenderer->sprite->name; };
  EXPECT_EQ(art(readyKnife()), KnifeTemplate::Shop(chosen)->sprite);
  ASSERT_EQ(circle()->defaultKnife.size(), 1u);
  EXPECT_EQ(art(circle()->defaultKnife[0]->GetComponent<Knife>()), KnifeTemplate::Default()->sprite);

  auto wins = StatArgs("knife_game_win", 1);
  EXPECT_EQ(Strs(wins), (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "knife_game_win", "1", "5", ""}));
  auto daily = StatArgs("knife_daily_completed");
  EXPECT_EQ(Strs(daily), (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "knife_daily_completed", "1", "", ""}));
}

TEST_F(GameFlowTest, StartStageSevenIsNormalAndStageTenIsItsBossAtOnce) {
  LevelData::SetDefault(Levels(Tpl("W", 3, Turning(-100))));
  LoadGame(7);
  EXPECT_EQ(GameManager::Stage(), 7);
  ASSERT_NE(circle(), nullptr);
  EXPECT_FALSE(circle()->isBoss);
  LoadGame(10);
  ASSERT_NE(circle(), nullptr);
  EXPECT_TRUE(circle()->isBoss);
  EXPECT_FALSE(gm()->bossFightStart->activeSelf());
}

TEST_F(GameFlowTest, StageIconsAndLabelsFollowTheStage) {
  LevelData::SetDefault(Levels(Tpl("W", 3, Turning(-100))));
  LoadGame(3);
  EXPECT_EQ(gm()->lblStage->text(), "LEVEL 3");
  std::vector<bool> active;
  for (auto& icon : gm()->stageIcons) active.push_back(icon->color == gm()->stageIconActiveColor);
  EXPECT_EQ(active, (std::vector<bool>{true, true, true, false, false}));
  LoadGame(15);
  for (size_t i = 0; i < gm()->stageIcons.size(); ++i) {
    bool last = i + 1 == gm()->stageIcons.size();
    EXPECT_EQ(gm()->stageIcons[i]->gameObject()->activeSelf(), last) << i;
  }
  EXPECT_EQ(gm()->stageIcons.back()->color, gm()->stageIconActiveColor);
  EXPECT_EQ(gm()->lbsBossStage->text(), "Oak");
}

TEST_F(GameFlowTest, MaxLevelIsKeptOnlyOutsideMoneyFreeMode) {
  LevelData::SetDefault(Levels(Tpl("W", 1, Turning(-100))));
  LoadGame(3);
  ClearStage();
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(GamePlayManager::kMaxLevelKey));
  GameMain::IsCommonUser = false;  // money mode from now on
  ClearStage();
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GamePlayManager::kMaxLevelKey), 4);
}

TEST_F(GameFlowTest, GameStartAndFirstThrowReportTheirStatistics) {
  LevelData::SetDefault(Levels(Tpl("W", 3, Turning(-100))));
  LoadGame(2);
  auto open = Strs(StatArgs("knife_game_open"));
  ASSERT_EQ(open.size(), 5u);
  EXPECT_EQ(open[2], "1");    // games since launch
  EXPECT_EQ(open[3], "0.0");  // US balance, one decimal (the host takes the tab first)
  EXPECT_EQ(open[4], "$");    // currency sign
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GamePlayManager::kPlayGameCountKey), 1);
  ThrowSpaced(40);
  ThrowSpaced(40);
  ThrowSpaced(40);
  ASSERT_TRUE(RunUntil([] { return GameManager::Stage() == 3; }, 2));
  ThrowSpaced(40);
  int begins = 0;
  for (const auto& op : StatOps()) begins += op == "knife_game_begin";
  EXPECT_EQ(begins, 2);  // once a stage, at its first throw
  EXPECT_EQ(Strs(StatArgs("knife_game_begin", 1)),
            (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "knife_game_begin", "", "3", ""}));
}

TEST_F(GameFlowTest, RestartAndHomeButtonsReportAndLeave) {
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame(4);
  // Three bounces on a target that does not turn: the game is lost, the offer declined.
  ThrowAndSettle();
  for (int i = 0; i < 3; ++i) {
    ThrowAndSettle();
    RunSeconds(0.6);
  }
  ASSERT_TRUE(ActiveUI("noThanksBtn"));
  ASSERT_TRUE(Click("noThanksBtn"));
  ASSERT_TRUE(RunUntil([&] { return ActiveUI("restartBtn") != nullptr; }, 1));
  EXPECT_EQ(ActiveUI("luckyDrawBtn"), nullptr);  // money-free mode has no lucky draw
  ASSERT_TRUE(Click("restartBtn"));
  EXPECT_EQ(Strs(StatArgs("knife_game_replay")),
            (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "knife_game_replay", "", "4", ""}));
  ASSERT_NE(gm(), nullptr);
  eng->RunFrames(2);
  EXPECT_EQ(GamePlayManager::playAmount, 2);
  EXPECT_EQ(GameManager::score(), 0);
  EXPECT_FALSE(GameManager::isGameOver);
  EXPECT_EQ(gm()->gameLife, 3);
  // Home: reported with the stage; the home scene is loaded when there is one.
  bool homeLoaded = false;
  eng->scenes().Register("HomeScene", 0, [&] { homeLoaded = true; });
  gm()->BackToHome();
  eng->RunFrames(2);
  EXPECT_TRUE(homeLoaded);
  EXPECT_EQ(Strs(StatArgs("knife_home_return")),
            (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "knife_home_return", "", "4", ""}));
  // A build without the lucky-draw scene: the button keeps the player here, top bar and all.
  LoadGame();
  ASSERT_FALSE(eng->scenes().Has("LuckyDrawScene"));
  gm()->OnOpenLuckyDraw();
  eng->RunFrames(2);
  ASSERT_NE(GeneralFunction::intance, nullptr);
  EXPECT_TRUE(GeneralFunction::intance->gameObject()->activeSelf());
  EXPECT_EQ(eng->scenes().activeScene(), "GameScene");
  EXPECT_TRUE(StatArgs("lhj_show").empty());
  // The lucky draw leaves with its own event (entrance "2").
  bool drawLoaded = false;
  eng->scenes().Register("LuckyDrawScene", 2, [&] { drawLoaded = true; });
  gm()->OnOpenLuckyDraw();
  eng->RunFrames(2);
  EXPECT_TRUE(drawLoaded);
  EXPECT_EQ(Strs(StatArgs("lhj_show")),
            (std::vector<std::string>{std::to_string(GlobalConfig::ID_103), "lhj_show", "", "", "2"}));
}
