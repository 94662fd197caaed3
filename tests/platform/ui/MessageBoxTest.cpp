// Who answers a message box: the hook, the environment, or the default button when nobody
// can see it; the Windows button sets.
#include <cstdlib>

#include "platform/ui/MessageBox.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Asks for message boxes and checks which button comes back. An installed hook answers first, then
// the VORSHELL_MSGBOX_ANSWER variable, and with neither the default button is returned, because
// the tests run where nobody can see a box. An answer the box does not offer also becomes the
// default button. Hook and variable outlive a single test, so SetUp clears the variable and
// TearDown clears both.
class MessageBoxTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    unsetenv("VORSHELL_MSGBOX_ANSWER");
  }
  void TearDown() override {
    SetMessageBoxHook({});
    unsetenv("VORSHELL_MSGBOX_ANSWER");
  }
};

TEST_F(MessageBoxTest, ButtonSetsAndDefaults) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    int defaultButton;
  };
  // MB_DEFBUTTON2 and MB_DEFBUTTON3 count positions within the set, not ids: the second of yes,
  // no, cancel is IDNO. Icon and help-link bits must not change the buttons.
  const Case cases[] = {
      {MB_OK, {IDOK}, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO},
      {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDYES},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, IDCANCEL},
      {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL},
      {MB_OK | MB_DEFBUTTON3, {IDOK}, IDOK},  // no third button: the first
      {0xE, {IDOK}, IDOK},                      // unknown set: OK
      {MB_YESNO | MB_VOR_HELPLINK | MB_ICONERROR, {IDYES, IDNO}, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(vorMessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(vorMessageBoxDefaultButton(c.type), c.defaultButton);
  }
}

TEST_F(MessageBoxTest, AnswerNames) {
  struct Case {
    const char* text;
    int id;
  };
  // Names match in either case, and a number counts as a button id, so "6" is IDYES. Text that
  // names no accepted button gives 0, which is no button's id.
  const Case cases[] = {{"yes", IDYES},    {"No", IDNO},        {"OK", IDOK},     {"cancel", IDCANCEL},
                        {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"try again", IDTRYAGAIN},
                        {"continue", IDCONTINUE}, {"6", IDYES}, {"2", IDCANCEL},  {"8", 0},
                        {"maybe", 0},       {"", 0},            {"123", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vorParseMessageBoxAnswer(c.text), c.id);
  }
}

TEST_F(MessageBoxTest, HookAnswersWithWhatItWasShown) {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  // The strings are copied because they arrive as references that the test must not rely on after
  // the call.
  SetMessageBoxHook([&](HWND, const std::u16string& t, const std::u16string& c, UINT ty) {
    text = t;
    caption = c;
    type = ty;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(0, u"Delete the file?", u"Phone", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(text, u"Delete the file?");
  EXPECT_EQ(caption, u"Phone");
  // The hook sees the whole type, icon bits included, not just the button set.
  EXPECT_EQ(type, MB_YESNO | MB_ICONQUESTION);
  // Without a caption the box is titled as Windows titles it.
  MessageBoxW(0, u"x", nullptr, MB_YESNO);
  EXPECT_EQ(caption, u"Error");
}

TEST_F(MessageBoxTest, AnswersThatTheBoxDoesNotOfferFallBackToTheDefault) {
  SetMessageBoxHook([](HWND, const std::u16string&, const std::u16string&, UINT) { return IDYES; });
  // The hook says IDYES, but the box has only OK and Cancel. MB_DEFBUTTON2 makes the second button
  // the default, hence IDCANCEL.
  EXPECT_EQ(MessageBoxW(0, u"text", u"caption", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // The return type is spelled out because a lambda that only throws would be deduced as void. The
  // exception must not reach the caller, who gets the default IDYES.
  SetMessageBoxHook([](HWND, const std::u16string&, const std::u16string&, UINT) -> int { throw std::runtime_error("x"); });
  EXPECT_EQ(MessageBoxW(0, u"text", u"caption", MB_YESNO), IDYES);
}

TEST_F(MessageBoxTest, EnvironmentAnswersScriptedHosts) {
  setenv("VORSHELL_MSGBOX_ANSWER", "no", 1);
  EXPECT_EQ(MessageBoxW(0, u"Overwrite?", u"Browse", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(0, u"Overwrite?", u"Browse", MB_OKCANCEL), IDOK) << "no 'No' button: the default";
  setenv("VORSHELL_MSGBOX_ANSWER", "cancel", 1);
  EXPECT_EQ(MessageBoxW(0, u"Retry?", u"Browse", MB_RETRYCANCEL), IDCANCEL);
  // The hook comes first.
  SetMessageBoxHook([](HWND, const std::u16string&, const std::u16string&, UINT) { return IDRETRY; });
  EXPECT_EQ(MessageBoxW(0, u"Retry?", u"Browse", MB_RETRYCANCEL), IDRETRY);
}

TEST_F(MessageBoxTest, NobodyToAskGivesTheDefaultButtonAndNeverBlocks) {
  // The tests run on the offscreen platform: nobody can answer.
  ASSERT_TRUE(vorIsHeadless());
  // With nobody to see the box, its text has to appear on stderr, so the output of both calls is
  // captured and searched.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(0, u"Nobody sees this", u"Caption", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(vorMessageBoxWithLink(0, u"Error text", nullptr, MB_OK | MB_ICONERROR, u"https://help.example.org/x"), IDOK);
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("Nobody sees this"), std::string::npos);
  EXPECT_NE(written.find("Error text"), std::string::npos);
}

TEST_F(MessageBoxTest, BoxAskedOnAWorkerWithAnOwnerIsShownOnTheOwnersThread) {
  CRecordingWindow owner;
  ASSERT_EQ(owner.CreateMessageWindow(), 0u);
  std::thread::id hookThread;
  SetMessageBoxHook([&](HWND, const std::u16string&, const std::u16string&, UINT) {
    hookThread = std::this_thread::get_id();
    return IDOK;
  });
  // Written by the worker and read by this thread, hence atomic.
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MessageBoxW(owner.GetSafeHwnd(), u"from a worker", u"c", MB_OKCANCEL); });
  // Joining without running messages works here because the hook answers on the worker itself.
  worker.join();
  // The hook answers where the box was asked for; without a hook the box would travel.
  EXPECT_EQ(answer.load(), IDOK);
  EXPECT_NE(hookThread, std::this_thread::get_id());
  SetMessageBoxHook({});
  std::atomic<int> defaulted{0};
  std::thread second([&] { defaulted = MessageBoxW(owner.GetSafeHwnd(), u"travels", u"c", MB_OKCANCEL | MB_DEFBUTTON2); });
  // This time the box is passed to the owner's thread, so messages must run here before the join;
  // joining first would leave both threads waiting for each other. 0 means no answer yet.
  ASSERT_TRUE(RunUntil([&] { return defaulted.load() != 0; }));
  second.join();
  EXPECT_EQ(defaulted.load(), IDCANCEL);
}

}  // namespace
