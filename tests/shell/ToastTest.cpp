// Toasts: messages queue and show one at a time, each for its own time plus the one-second fade,
// and the box fits the text up to its height limit.
#include <vector>

#include "engine/Time.h"
#include "shell/Toast.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

class ToastTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    toast = Toast::Create(canvas);
  }
  // When each shown text appeared and went away, by stepping frames until nothing is left.
  struct Span {
    std::string text;
    double from, to;
  };
  std::vector<Span> Timeline(double maxSeconds) {
    std::vector<Span> spans;
    std::string last;
    const double end = Time::time() + maxSeconds;
    while (Time::time() < end) {
      Steps(1);
      const std::string now = toast->currentText();
      if (now == last) continue;
      if (!last.empty()) spans.back().to = Time::time();
      if (!now.empty()) spans.push_back({now, Time::time(), -1});
      last = now;
    }
    return spans;
  }
  RectTransform* Box() { return toast->backgroundTransform->GetComponent<RectTransform>(); }
  Toast* toast = nullptr;
};

TEST_F(ToastTest, QueuedMessagesShowInTurnEachForItsTimePlusOneSecond) {
  const double t0 = Time::time();
  toast->ShowMessage("first", 1.0f);
  toast->ShowMessage("second", 2.0f);
  toast->ShowMessage("third", 0.5f);
  EXPECT_EQ(toast->pendingCount(), 2u);

  auto spans = Timeline(8);
  ASSERT_EQ(spans.size(), 3u);
  const char* names[] = {"first", "second", "third"};
  const double starts[] = {0, 2.0, 5.0}, ends[] = {2.0, 5.0, 6.5};
  const double frame = 1.0 / 60;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(spans[size_t(i)].text, names[i]);
    EXPECT_NEAR(spans[size_t(i)].from - t0, starts[i], 3 * frame);
    EXPECT_NEAR(spans[size_t(i)].to - t0, ends[i], 3 * frame);
  }
  // Everything is put away once the queue is empty.
  EXPECT_FALSE(toast->isShowing);
  EXPECT_FALSE(toast->backgroundTransform->activeSelf());
  EXPECT_FALSE(toast->messageTransform->activeSelf());
}

TEST_F(ToastTest, BoxFitsTheTextAndIsAtMost200High) {
  Toast::Show("Sorry.no videos.Please try later.", 1.5f);
  Steps(2);
  Text* msg = toast->messageTransform->GetComponent<Text>();
  ASSERT_GT(msg->preferredHeight(), 0) << "the UI font is missing";
  EXPECT_NEAR(Box()->size().y, msg->preferredHeight() + 10, 0.5f);
  EXPECT_NEAR(Box()->size().x, msg->preferredWidth() + 80, 0.5f);
  EXPECT_LT(Box()->size().y, 200);

  std::string longText;
  for (int i = 0; i < 12; ++i) longText += "A rather long line of toast text number " + std::to_string(i) + ". ";
  Seconds(3);  // the first one has gone
  Toast::Show(longText, 1.5f);
  Steps(2);
  EXPECT_GT(msg->preferredHeight() + 10, 200);
  EXPECT_FLOAT_EQ(Box()->size().y, 200);
  // Wrapped lines keep the box within the text's width.
  EXPECT_LE(Box()->size().x, msg->GetComponent<RectTransform>()->size().x + 80 + 0.5f);
}

}  // namespace
