// The input queue (one-frame transitions, nothing lost) and scripted input, on a headless engine.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

// What game code sees in Update, frame by frame: "D" down, "H" held, "U" up, "-" nothing.
struct PointerRecorder : Component {
  // SetUp adds the recorder before the first step, so an entry's index is also its frame number:
  // positions[30] is what the pointer read in frame 30.
  std::vector<std::string> frames;
  std::vector<Vec2> positions;
  // Frame numbers of the transitions, so a replay of 150 frames can be checked with a few numbers
  // instead of a long list of strings.
  std::vector<int64_t> downFrames, upFrames, backFrames;
  void Update() override {
    std::string s;
    if (Input::GetMouseButtonDown(0)) s += "D";
    // A press frame therefore reads "DH" and a release frame "U": the button counts as held from
    // its press frame up to, but not including, its release frame.
    if (Input::GetMouseButton(0)) s += "H";
    if (Input::GetMouseButtonUp(0)) s += "U";
    frames.push_back(s.empty() ? "-" : s);
    positions.push_back(Input::mousePosition());
    if (Input::GetMouseButtonDown(0)) downFrames.push_back(Time::frameCount());
    if (Input::GetMouseButtonUp(0)) upFrames.push_back(Time::frameCount());
    if (Input::GetKeyDown(KeyCode::Escape)) backFrames.push_back(Time::frameCount());
  }
};

class InputTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The base SetUp has to come first, because the recorder is created in the engine it provides.
    rec = GameObject::Create("rec")->AddComponent<PointerRecorder>();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) eng->Step();
  }
  PointerRecorder* rec = nullptr;
};

TEST_F(InputTest, DownAndUpLastExactlyOneFrame) {
  InputSystem& in = eng->input();
  eng->Step();
  // Queued after frame 0 has run, so the press shows in frame 1. The three steps give "DH", "H",
  // "H"; the release then takes frame 4 as "U" and frame 5 is idle.
  in.QueuePointerDown({100, 200});
  Steps(3);
  in.QueuePointerUp({100, 200});
  Steps(2);
  EXPECT_EQ(rec->frames, (std::vector<std::string>{"-", "DH", "H", "H", "U", "-"}));
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreBothSeen) {
  InputSystem& in = eng->input();
  in.QueuePointerDown({10, 10});
  in.QueuePointerMove({20, 10});
  in.QueuePointerUp({30, 10});
  in.QueuePointerDown({40, 10});  // a second tap before the next frame
  in.QueuePointerUp({40, 10});
  // Two presses and two releases need four frames, because a second transition of the same button
  // is held over to the next frame. The fifth step shows that nothing follows them.
  Steps(5);
  EXPECT_EQ(rec->frames, (std::vector<std::string>{"DH", "U", "DH", "U", "-"}));
  EXPECT_EQ(in.pendingEvents(), 0u);
}

TEST_F(InputTest, PositionsAreBottomLeftScreenPixels) {
  // The platform reports top-left pixels; the game reads y up from the bottom of the 540x960 target.
  eng->input().QueuePointerDown({100, 200});
  // The y axis is flipped against the target height: 960 - 200 = 760.
  eng->Step();
  EXPECT_EQ(rec->positions.back(), (Vec2{100, 760}));
  EXPECT_EQ(eng->input().pressPosition(), (Vec2{100, 760}));
  // The new position is (130, 960 - 180) = (130, 780), which is (30, 20) away from the press. At
  // two canvas units per pixel that is (260, 1560).
  eng->input().QueuePointerMove({130, 180});
  eng->Step();
  EXPECT_EQ(eng->input().pointerDelta(), (Vec2{30, 20}));
  // No canvas: canvas units follow the reference scaler (540 px wide = 1080 units).
  EXPECT_EQ(eng->input().pointerCanvasPosition(), (Vec2{260, 1560}));
}

TEST_F(InputTest, KeysHaveTheSameOneFrameRule) {
  InputSystem& in = eng->input();
  in.QueueKeyDown(KeyCode::Escape);
  in.QueueKeyDown(KeyCode::Escape);  // key repeat from the platform
  in.QueueKeyUp(KeyCode::Escape);
  in.QueueKeyDown(KeyCode::Space);
  // This frame takes both presses. Escape's release waits for the next frame, as its press already
  // used this one, but the wait applies per key, so Space is not delayed by it.
  eng->Step();
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(in.GetKey(KeyCode::Escape));
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Space)) << "another key is not held back by Escape's release";
  eng->Step();
  EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(in.GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(in.GetKey(KeyCode::Escape));
  EXPECT_TRUE(in.GetKey(KeyCode::Space));
  // If the repeated press had been kept behind the release, it would surface here as a new press.
  eng->Step();
  EXPECT_FALSE(in.GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape)) << "the repeated press was dropped";
}

TEST_F(InputTest, ReleaseWithoutPressIsIgnored) {
  // With no press before it, the release must produce neither "U" nor a stuck button, but its
  // position is still taken over: 960 - 5 = 955.
  eng->input().QueuePointerUp({5, 5});
  Steps(2);
  EXPECT_EQ(rec->frames, (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(rec->positions.back(), (Vec2{5, 955})) << "the position still moves";
}

// ---------------------------------------------------------------- scripts

TEST(InputScriptParse, AcceptsEveryActionCommentsAndBlankLines) {
  // The lines are deliberately out of time order (2.0 comes before 0.5), one name contains a
  // space, and one coordinate is negative, which is allowed for pointer actions.
  const char* text =
      "# warm-up\n"
      "\n"
      "2.0 click playBtn   # start\n"
      "0.5 tap\n"
      "   \t\n"
      "1.0 tap 540 300\n"
      "3 back\n"
      "4.0 down 100 200\n"
      "4.1 move 150.5 200\n"
      "4.2 up 150.5 -20\n"
      "5 click Shop Button\n"
      "6 resize 1920 1080\n"
      "6.5 shot out dir/wide.png\n"
      "7 names\n";
  InputScript s;
  std::string err;
  ASSERT_TRUE(InputScript::Parse(text, &s, &err)) << err;
  using K = InputAction::Kind;
  struct Want { double t; K k; Vec2 p; std::string name; };
  // Expected in time order rather than file order, so "0.5 tap" comes first although it is written
  // after "2.0 click". Names lose the trailing comment and the blanks before it.
  std::vector<Want> want = {{0.5, K::TapCenter, {}, ""},   {1.0, K::Tap, {540, 300}, ""},
                            {2.0, K::Click, {}, "playBtn"}, {3.0, K::Back, {}, ""},
                            {4.0, K::Down, {100, 200}, ""}, {4.1, K::Move, {150.5f, 200}, ""},
                            {4.2, K::Up, {150.5f, -20}, ""}, {5.0, K::Click, {}, "Shop Button"},
                            {6.0, K::Resize, {1920, 1080}, ""}, {6.5, K::Shot, {}, "out dir/wide.png"},
                            {7.0, K::Names, {}, ""}};
  // An assertion that stops the test, since the loop below indexes both lists up to the same
  // length.
  ASSERT_EQ(s.actions.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(s.actions[i].time, want[i].t);
    EXPECT_EQ(s.actions[i].kind, want[i].k);
    EXPECT_EQ(s.actions[i].pos, want[i].p);
    EXPECT_EQ(s.actions[i].name, want[i].name);
  }
}

TEST(InputScriptParse, ABadLineFailsNamingItsNumber) {
  // Covers unknown actions, too few or too many arguments, text in place of numbers, negative or
  // NaN times, and a resize to zero width.
  const char* bad[] = {"abc tap",        "1.0 jump",       "1.0 tap 5",   "1.0 tap 1 2 3", "1.0 down 1",
                       "1.0 move x y",   "-1 tap",         "1.0 back now", "1.0 click",    "2.0",
                       "nan tap",        "1.0 up 1 2 3",   "1.0 resize 0 960", "1.0 resize 540", "1.0 shot",
                       "1.0 names all"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::string text = "# header\n0.1 tap\n\n" + std::string(line) + "\n9 tap\n";
    InputScript s;
    s.actions.push_back({});  // must be left alone on failure
    std::string err;
    EXPECT_FALSE(InputScript::Parse(text, &s, &err));
    // rfind with start position 0 can match only at the very beginning, so this checks that the
    // message starts with the line number.
    EXPECT_EQ(err.rfind("line 4:", 0), 0u) << err;
    EXPECT_EQ(s.actions.size(), 1u);
  }
}

TEST(InputScriptParse, AFolderIsNoScript) {
  // The path names a directory, so the load must fail with its own message instead of giving an
  // empty script.
  const std::string dir = testutil::FreshDir("input-folder");
  InputScript script;
  std::string error;
  EXPECT_FALSE(InputScript::LoadFile(dir, &script, &error));
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

TEST_F(InputTest, ReplayHappensAtItsSimulatedTimes) {
  InputScript s;
  std::string err;
  ASSERT_TRUE(InputScript::Parse("0.5 tap\n1.0 back\n1.5 down 100 100\n2.0 up 100 100\n", &s, &err)) << err;
  // Play only starts the script; the actions are carried out while the engine steps, so it already
  // counts as playing before the first frame.
  InputScript::Play(*eng, s);
  EXPECT_TRUE(InputScript::Playing(*eng));
  // 2.5 s is 150 frames, enough to pass the last action at frame 120. The remaining times map the
  // same way: 1.0 s to frame 60 and 1.5 s to frame 90.
  eng->RunSeconds(2.5);
  // At 60 Hz, 0.5 s is frame 30: pressed there, released one frame later.
  EXPECT_EQ(rec->downFrames, (std::vector<int64_t>{30, 90}));
  EXPECT_EQ(rec->upFrames, (std::vector<int64_t>{31, 120}));
  EXPECT_EQ(rec->backFrames, (std::vector<int64_t>{60}));
  EXPECT_FALSE(InputScript::Playing(*eng));
  // The centre tap lands in the middle of the 540x960 target.
  EXPECT_EQ(rec->positions[30], (Vec2{270, 480}));
}

TEST_F(InputTest, ClickOnAMissingNameWarnsAndCarriesOn) {
  Log::SetCapture(true);
  InputScript s;
  std::string err;
  ASSERT_TRUE(InputScript::Parse("0.1 click nowhere\n0.2 tap\n", &s, &err));
  InputScript::Play(*eng, s);
  // The failed click must not press anything either, so the single press counted below belongs to
  // the tap at 0.2 s.
  eng->RunSeconds(0.5);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("nowhere"), std::string::npos) << log;
  EXPECT_EQ(rec->downFrames.size(), 1u) << "the tap after the failed click still happens";
}

}  // namespace

namespace {
// A resize in a script takes effect in the frame it is due, and the UI is laid out for the new
// size from then on: a button anchored to the top-right corner follows the corner.
TEST(InputScriptResize, TheTargetAndTheLayoutFollow) {
  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::Offscreen;
  cfg.saveDir = testutil::FreshDir("resize");
  engine::Engine e(cfg);
  GameObject* canvas = UI::CreateCanvas("Canvas");
  GameObject* corner = UI::CreateButton("cornerBtn", canvas, {120, 120}, {-60, -60}, "");
  // With both anchors on the corner (1, 1) and an offset of -60, the centre of the 120-unit button
  // lies 60 units inside each edge, so the button touches the corner.
  corner->GetComponent<RectTransform>()->anchorMin = corner->GetComponent<RectTransform>()->anchorMax = {1, 1};
  InputScript s;
  std::string err;
  ASSERT_TRUE(InputScript::Parse("0.1 resize 1920 1080\n", &s, &err)) << err;
  InputScript::Play(e, s);
  e.RunSeconds(0.3);
  EXPECT_EQ(e.renderer().width(), 1920);
  EXPECT_EQ(e.renderer().height(), 1080);
  Vec2 c;
  ASSERT_TRUE(UI::ScreenCenterOf(corner, &c));
  // Read after the resize, because the 60-unit offset has to be turned into pixels at the scale of
  // the new size.
  const float s1 = canvas->GetComponent<Canvas>()->scaleFactor();
  EXPECT_NEAR(c.x, 1920 - 60 * s1, 0.5f);
  EXPECT_NEAR(c.y, 1080 - 60 * s1, 0.5f);
  std::vector<UI::Clickable> names = UI::Clickables();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "cornerBtn");
  // A zero width is refused and the current size stays as it was.
  EXPECT_FALSE(e.renderer().Resize(0, 10));
  EXPECT_EQ(e.renderer().width(), 1920);
  std::filesystem::remove_all(cfg.saveDir);
}
}  // namespace
