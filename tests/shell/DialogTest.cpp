// Dialogs: the five show options, the stack bringing back a hidden dialog, the overlay, the yes/no
// buttons and the back key.
#include "shell/DialogController.h"
#include "shell/DialogOverlay.h"
#include "shell/YesNoDialog.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

// Drives a DialogController through real engine frames and checks which dialog is current, what
// its stack holds and whether the overlay draws. Show opens a dialog and steps one frame, so tests
// look at the state after that frame, while Settle gives a closing dialog half a second to finish
// hiding. The controller's opened and closed events feed two counters, which let a test tell a
// hand-over between dialogs from the last one going away.
class DialogTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ctl = DialogController::Create(canvas);
    ctl->onDialogsOpened.AddListener([this] { ++opened; });
    ctl->onDialogsClosed.AddListener([this] { ++closed; });
    overlay = canvas->GetComponentInChildren<DialogOverlay>(true);
  }
  Dialog* Show(DialogType t, DialogShow o = DialogShow::REPLACE_CURRENT) {
    Dialog* d = ctl->ShowDialog(t, o);
    Steps(1);
    return d;
  }
  // Lets a closing dialog finish its hide animation and go.
  void Settle() { Seconds(0.5); }
  size_t Stack() const { return ctl->dialogs.size(); }
  // Also false when SetUp found no overlay, so only a true result proves that one is there.
  bool OverlayOn() const { return overlay && overlay->image->enabled(); }

  DialogController* ctl = nullptr;
  DialogOverlay* overlay = nullptr;
  int opened = 0, closed = 0;
};

TEST_F(DialogTest, DontShowIfOthersShowingLeavesTheCurrentAlone) {
  Dialog* a = Show(DialogType::Ok);
  // Held as a CompRef, not a raw pointer, because the refused dialog is destroyed and the check
  // after the next frame has to see that it is gone.
  CompRef<Dialog> b = ctl->ShowDialog(DialogType::YesNo, DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
  Steps(1);
  EXPECT_FALSE(b) << "the refused dialog is removed";
  EXPECT_EQ(ctl->current.get(), a);
  EXPECT_EQ(Stack(), 1u);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(a->isShowing);
}

TEST_F(DialogTest, ReplaceCurrentClosesTheOldOne) {
  CompRef<Dialog> a = Show(DialogType::Ok);
  Dialog* b = Show(DialogType::YesNo);  // REPLACE_CURRENT is the default
  EXPECT_EQ(ctl->current.get(), b);
  ASSERT_EQ(Stack(), 1u);
  EXPECT_EQ(ctl->dialogs[0].get(), b);
  // The old dialog leaves the stack at once, but its object lives on until the hide animation
  // ends; here it must still exist and be marked as closing.
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->closing());
  Settle();
  EXPECT_FALSE(a) << "gone after its hide animation";
  EXPECT_TRUE(b->isShowing);
  EXPECT_TRUE(OverlayOn());
}

TEST_F(DialogTest, StackHidesTheCurrentAndBringsItBackWhenTheNewOneCloses) {
  Dialog* a = Show(DialogType::Ok);
  Dialog* b = Show(DialogType::YesNo, DialogShow::STACK);
  // Hidden by switching its object off, not by closing it, which is what lets the same dialog come
  // back below.
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_FALSE(a->closing());
  EXPECT_EQ(Stack(), 2u);
  EXPECT_EQ(ctl->current.get(), b);

  b->Close();
  Steps(1);
  EXPECT_EQ(ctl->current.get(), a);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_TRUE(a->isShowing);
  EXPECT_EQ(Stack(), 1u);
  // The closed event marks the stack running empty, not each dialog closing: b hands over to a
  // here, so the count moves to 1 only after a closes too.
  EXPECT_EQ(closed, 0);
  Settle();
  a->Close();
  Steps(1);
  EXPECT_EQ(Stack(), 0u);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ctl->IsDialogShowing());
  Steps(1);
  EXPECT_FALSE(OverlayOn());
}

TEST_F(DialogTest, ShowPreviousMakesItCurrentWithoutPushingOrListening) {
  Dialog* a = Show(DialogType::Ok);
  Dialog* b = Show(DialogType::YesNo, DialogShow::SHOW_PREVIOUS);
  EXPECT_EQ(ctl->current.get(), b);
  EXPECT_TRUE(b->isShowing);
  // SHOW_PREVIOUS changes the current dialog but leaves the stack as it was, so a is still its one
  // entry and closing b has nothing to pop.
  ASSERT_EQ(Stack(), 1u);
  EXPECT_EQ(ctl->dialogs[0].get(), a);
  b->Close();  // the controller does not hear of it
  Steps(1);
  EXPECT_EQ(Stack(), 1u);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(a->isShowing);
}

TEST_F(DialogTest, OverCurrentKeepsBothOpenAndFallsBackToTheLower) {
  Dialog* a = Show(DialogType::Ok);
  Dialog* b = Show(DialogType::YesNo, DialogShow::OVER_CURRENT);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_TRUE(b->gameObject()->activeSelf());
  EXPECT_GT(b->transform().GetSiblingIndex(), a->transform().GetSiblingIndex()) << "the new one draws on top";
  // Both are on the stack, as with STACK; the difference is that the lower one stays active.
  EXPECT_EQ(Stack(), 2u);
  ctl->CloseCurrentDialog();
  Steps(1);
  EXPECT_EQ(ctl->current.get(), a);
  EXPECT_TRUE(ctl->IsDialogShowing(DialogType::Ok));
  EXPECT_EQ(opened, 3);  // a, b, and a again as the previous one
}

TEST_F(DialogTest, YesAndNoRunTheirActionAndClose) {
  int yes = 0, no = 0;
  YesNoDialog* d = ctl->ShowYesNoDialog("Leave?", "Your stage will be lost.", [&] { ++yes; }, [&] { ++no; });
  ASSERT_NE(d, nullptr);
  Seconds(0.4);  // the show animation
  EXPECT_EQ(d->title->text(), "Leave?");
  EXPECT_EQ(d->message->text(), "Your stage will be lost.");
  ASSERT_TRUE(Click("yesBtn"));
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  EXPECT_TRUE(d->closing());
  // The controller drops the dialog as soon as it starts to close, although its object is still on
  // screen.
  EXPECT_FALSE(ctl->IsDialogShowing());
  Click("noBtn");  // still on screen while it hides: a second answer is not taken
  EXPECT_EQ(no, 0);
}

TEST_F(DialogTest, BackKeyClosesTheTopDialogAndIsNotCountedAsAnExitPress) {
  Toast* toast = Toast::Create(canvas);
  GeneralFunction::Create(canvas);
  Show(DialogType::Ok);
  Back();
  EXPECT_FALSE(ctl->IsDialogShowing());
  EXPECT_EQ(toast->currentText(), "") << "the press belonged to the dialog";
  // With no dialog left, this is the first press the bar itself counts, so it warns and does not
  // quit.
  Back();
  EXPECT_EQ(toast->currentText(), GeneralFunction::kExitToast);
  EXPECT_FALSE(eng->quitRequested());
}

TEST_F(DialogTest, KindsWithoutATemplateGiveNothing) {
  EXPECT_EQ(ctl->ShowDialog(DialogType::Shop), nullptr);
  EXPECT_FALSE(ctl->IsDialogShowing());
  EXPECT_EQ(opened, 0);
}

}  // namespace
