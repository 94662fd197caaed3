// `vorshell dial LINK` and `vorshell sms LINK`: what reaches the module's exports from a link,
// with the module's exports replaced by recorders.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/win/TextConv.h"
#include "suite/host/HostCommand.h"
#include "suite/host/commands/HostCommands.h"

namespace {

// Fields hold copies, not the caller's pointers, so the SMS numbers and text can still be compared
// after the command has returned and its own buffers are gone.
struct Recorded {
  int dialCalls = 0;
  SHELLDIALINFOW dial{};
  int smsCalls = 0;
  std::vector<std::u16string> numbers;
  std::u16string text;
};
// Global because the module's exports are plain function pointers with no context argument through
// which a recorder could reach the fixture.
Recorded g_recorded;

DWORD Started() { return 0; }
DWORD RecordDial(SHELLDIALINFOW* info) {
  ++g_recorded.dialCalls;
  g_recorded.dial = *info;
  return 0;
}
// Numbers are appended while the text is overwritten, so after two sends without a reset the list
// holds the recipients of both but only the last text.
DWORD RecordSms(SHELLSMSINFOW* info) {
  ++g_recorded.smsCalls;
  for (DWORD i = 0; i < info->dwNumberCount; ++i) g_recorded.numbers.emplace_back(info->ppNumbers[i]);
  g_recorded.text = info->pszText;
  return 0;
}

class LinkCommandsTest : public ::testing::Test {
protected:
  // The module is new for each test but the global record is not, so it is cleared here to keep
  // counts from carrying over.
  void SetUp() override {
    g_recorded = Recorded{};
    m_module.InitLibrary = &Started;
    m_module.FreeLibrary = &Started;
    m_module.DialW = &RecordDial;
    m_module.SendSMSW = &RecordSms;
  }
  // The hooks set by the tests capture locals by reference, so they must not outlive the test
  // body.
  void TearDown() override { SetMessageBoxHook({}); }

  // Takes the words by value because argv needs writable char pointers, which stay valid until the
  // command returns. No program or command name is prepended: argv[0] is already the first word
  // after `dial` or `sms`. Both streams are emptied first, so a check sees one run's output.
  int Run(int (*command)(CHostContext&, int, char**), std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    m_out.str("");
    m_err.str("");
    CHostContext context{m_module, m_out, m_err};
    return command(context, static_cast<int>(argv.size()), argv.data());
  }

  CShellModule m_module;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(LinkCommandsTest, ATelLinkOpensTheDialDialogWithItsNumberAndNeverDialsByItself) {
  for (const char* link : {"tel:+420-777-123-456;ext=12", "callto://+420 777 123 456"}) {
    SCOPED_TRACE(link);
    g_recorded = Recorded{};
    ASSERT_EQ(Run(&RunDialCommand, {link}), kExitSuccess) << m_err.str();
    ASSERT_EQ(g_recorded.dialCalls, 1);
    EXPECT_EQ(std::u16string(g_recorded.dial.szNumber), u"+420777123456");
    EXPECT_EQ(g_recorded.dial.dwFlags & SHELLDIAL_DIALNOW, 0u) << "the user presses the button";
    // Compares two booleans, so it works both ways: the tel link with ext=12 must print the
    // extension, and the callto link without one must not.
    EXPECT_EQ(m_out.str().find("extension: 12") != std::string::npos, std::string(link).find("ext=") != std::string::npos)
        << m_out.str();
  }
}

TEST_F(LinkCommandsTest, AMalformedOrDoubledLinkReachesNoExport) {
  struct Row {
    int (*command)(CHostContext&, int, char**);
    std::vector<std::string> words;
    std::string message;
  };
  // Messages are fragments to be found in the error output. The escape byte in the second row must
  // come back as the four visible characters \x1B, not as a raw control byte. In %C3%28, C3 opens
  // a two-byte UTF-8 sequence but 28 is "(", which cannot continue it.
  const Row rows[] = {
      {&RunDialCommand, {"tel:+420-777-12x"}, "vorshell dial: malformed link: \"+420-777-12x\" is not a phone number"},
      {&RunDialCommand, {"tel:+1\x1B[2J"}, "\"+1\\x1B[2J\" is not a phone number"},
      {&RunDialCommand, {"--number", "123", "tel:+420777123456"}, "as --number or as a link, not both"},
      {&RunDialCommand, {"tel:+1", "tel:+2"}, "unexpected word \"tel:+2\""},
      {&RunDialCommand, {"sms:+1"}, "unexpected word \"sms:+1\""},
      {&RunSmsCommand, {"sms:+1?body=%C3%28"}, "vorshell sms: malformed link: the body is not UTF-8 text"},
      {&RunSmsCommand, {"sms:+1?body=hi", "--text", "other"}, "the link carries a text already"},
      {&RunSmsCommand, {"sms:+420777123456"}, "the link carries no text to send: add --text TEXT"},
      {&RunSmsCommand, {"sms:+420777123456?body="}, "the link carries no text to send"},
      {&RunSmsCommand, {"sms:?body=hi"}, "the link names no recipient: add --to NUMBER"},
      {&RunSmsCommand, {"tel:+1", "--text", "x"}, "unexpected word \"tel:+1\""},
  };
  int asked = 0;
  // Answers yes so that a box shown by mistake would not itself hold back the send.
  SetMessageBoxHook([&](HWND, const std::u16string&, const std::u16string&, UINT) {
    ++asked;
    return IDYES;
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.front());
    EXPECT_EQ(Run(row.command, row.words), kExitUsage);
    EXPECT_NE(m_err.str().find(row.message), std::string::npos) << m_err.str();
  }
  // Nothing is reset between rows, so these zeros cover the whole table.
  EXPECT_EQ(g_recorded.dialCalls, 0);
  EXPECT_EQ(g_recorded.smsCalls, 0);
  EXPECT_EQ(asked, 0) << "nothing is offered for sending";
}

TEST_F(LinkCommandsTest, AnSmsLinkIsSentOnlyWhenTheUserSaysYesToWhatItSends) {
  std::u16string question;
  UINT type = 0;
  int answer = IDNO;
  // Captures answer by reference, so assigning IDYES later changes the reply without installing
  // the hook again.
  SetMessageBoxHook([&](HWND, const std::u16string& text, const std::u16string&, UINT boxType) {
    question = text;
    type = boxType;
    return answer;
  });
  // %0A decodes to the line break, and the pairs C5 BE, C5 A5, C4 8D and C3 BD to ž, ť, č and ý.
  const std::string link = "sms:+420777123456,+421900556877?body=Hello%20there%0A%C5%BElu%C5%A5ou%C4%8Dk%C3%BD";
  const std::u16string text = FromUtf8("Hello there\nžluťoučký");

  EXPECT_EQ(Run(&RunSmsCommand, {link}), kExitFailed);
  EXPECT_EQ(g_recorded.smsCalls, 0);
  EXPECT_EQ(question, u"Send this text message to +420777123456 and +421900556877?\n\n" + text);
  // The box type packs several fields into one value, so each is masked out before comparing.
  EXPECT_EQ(type & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(type & MB_DEFMASK, MB_DEFBUTTON2) << "a box nobody answers sends nothing";
  // rfind with position 0 can only match at the start, making this a prefix test.
  EXPECT_EQ(m_out.str().rfind("11006 (", 0), 0u) << m_out.str();

  answer = IDYES;
  // --to adds a recipient after the link's; the link's text is sent as it was decoded.
  EXPECT_EQ(Run(&RunSmsCommand, {link, "--to", "+48 600 100 200", "--source", "7"}), kExitSuccess) << m_err.str();
  ASSERT_EQ(g_recorded.smsCalls, 1);
  // The declined run recorded nothing, so the list is this send's alone. The --to number keeps its
  // spaces.
  EXPECT_EQ(g_recorded.numbers, (std::vector<std::u16string>{u"+420777123456", u"+421900556877", u"+48 600 100 200"}));
  EXPECT_EQ(g_recorded.text, text);
  EXPECT_EQ(question, u"Send this text message to +420777123456, +421900556877 and +48 600 100 200?\n\n" + text);

  // A link without a body takes the text from --text, and is asked about all the same.
  question.clear();
  EXPECT_EQ(Run(&RunSmsCommand, {"sms:+420777123456", "--text", "typed", "--source", "7"}), kExitSuccess);
  EXPECT_EQ(question, u"Send this text message to +420777123456?\n\ntyped");
  // The count runs on from the earlier send: one plus one.
  EXPECT_EQ(g_recorded.smsCalls, 2);
}

}  // namespace
