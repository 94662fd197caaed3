// tel:, callto: and sms: links: one table of what each link dials or sends, or why it is
// refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "suite/host/PhoneLinks.h"

namespace {

// A table drives the checks of the link parsers: each row pairs one link with the numbers,
// extension and body it must yield, or with a fragment of the message it must be refused with. The
// main test asks PhoneLinkCommand which command a link belongs to, hands the link to ParseDialLink
// or ParseSmsLink accordingly and compares the output with the row. Two smaller tests check how
// the scheme picks the command and how link text is escaped for display. The tests share read-only
// data alone, so their order does not matter.
struct LinkCase {
  std::string link;
  // Empty when the link is refused.
  std::vector<std::string> numbers = {};
  // Expected with its separators removed: ;EXT=12-34 gives 1234. It is compared for dial links
  // only; sms rows pass "" just to reach the body field behind it.
  std::string extension = {};
  // nullopt and "" are different expectations: sms:+420777123456? has no body field, while the
  // same link with ?body= has one that is empty.
  std::optional<std::string> body = std::nullopt;  // sms: only; nullopt when the link has no body field
  // This field alone decides the expected outcome: when it is empty, the link must be accepted. An
  // empty numbers list does not imply refusal, since sms:?body=hi is accepted without a recipient.
  std::string error = {};                          // a part of the message when refused
};

// The rows are built on the first call and then shared by reference. They are filled by position,
// so the order of LinkCase's fields matters: a refused row has to spell out "" and std::nullopt
// before its error text, because a text in the fourth place would be taken as the expected body.
const std::vector<LinkCase>& Cases() {
  static const std::vector<LinkCase> cases = {
      // Separators, spaces as browsers encode them, the scheme in any case.
      {"tel:+420-777-123-456", {"+420777123456"}},
      {"TEL:+1.(212).555.0100", {"+12125550100"}},
      {"tel:+420%20777%20123%20456", {"+420777123456"}},
      {"tel:+420 777 123 456", {"+420777123456"}},
      {"tel://+420777123456", {"+420777123456"}},
      {"callto:+420777123456", {"+420777123456"}},
      {"callto://+420 777 123 456", {"+420777123456"}},
      // Extensions are kept apart from the number.
      {"tel:+1-201-555-0123;ext=1234", {"+12015550123"}, "1234"},
      {"tel:+1-201-555-0123;EXT=12-34", {"+12015550123"}, "1234"},
      // A local number with its context is dialled as it stands.
      {"tel:7042;phone-context=example.com", {"7042"}},
      {"tel:863-1234;phone-context=+1-914-555", {"8631234"}},
      {"tel:112", {"112"}},
      {"tel:*100%23", {"*100#"}},
      {"tel:*100#", {"*100#"}},
      {"tel:ab12", {"AB12"}},
      // Other parameters are checked and passed over.
      {"tel:+1-201-555-0123;isub=1411;foo=bar;flag", {"+12015550123"}},

      {"tel:", {}, "", std::nullopt, "no number"},
      {"tel:;ext=1", {}, "", std::nullopt, "no number"},
      {"tel:+", {}, "", std::nullopt, "not a phone number"},
      {"tel:--", {}, "", std::nullopt, "no digit"},
      {"tel:+420 777 12x", {}, "", std::nullopt, "not a phone number"},
      {"tel:+1234;phone-context=example.com", {}, "", std::nullopt, "takes no ;phone-context="},
      {"tel:1234;phone-context=", {}, "", std::nullopt, "not valid"},
      {"tel:1234;phone-context=-bad-.com", {}, "", std::nullopt, "needs a number starting with '+' or a domain"},
      {"tel:1234;phone-context=+", {}, "", std::nullopt, "needs a number starting with '+' or a domain"},
      {"tel:1234;phone-context=a.com;phone-context=b.com", {}, "", std::nullopt, "two phone contexts"},
      {"tel:+1234;ext=12a", {}, "", std::nullopt, "not digits"},
      {"tel:+1234;ext", {}, "", std::nullopt, "needs digits"},
      {"tel:+1234;ext=1;ext=2", {}, "", std::nullopt, "two extensions"},
      {"tel:+1234;;x", {}, "", std::nullopt, "empty parameter"},
      {"tel:+1234;", {}, "", std::nullopt, "empty parameter"},
      {"tel:+1234;x=a b", {}, "", std::nullopt, "not valid"},
      {"tel:+1234%2", {}, "", std::nullopt, "two hex digits"},
      {"tel:+1234%zz", {}, "", std::nullopt, "two hex digits"},
      {"tel:+1234?call=now", {}, "", std::nullopt, "no '?'"},
      {"callto:bob.smith", {}, "", std::nullopt, "not a phone number"},
      // Hostile links: nothing outside the number's characters ever reaches the dialler.
      {"tel:+1234\n--now", {}, "", std::nullopt, "not a phone number"},
      {"tel:+1234%0A5", {}, "", std::nullopt, "not a phone number"},
      {"tel:+1234%3B5", {}, "", std::nullopt, "not a phone number"},
      {"tel:+\xD9\xA1\xD9\xA2\xD9\xA3", {}, "", std::nullopt, "not a phone number"},        // Arabic-Indic digits
      {"tel:+1 234\xE2\x80\xAE" "567", {}, "", std::nullopt, "not a phone number"},  // right-to-left override
      {"tel:+1234;ext=1%00", {}, "", std::nullopt, "not digits"},
      {"tel:*21*%2B420777123456%23", {}, "", std::nullopt, "not a phone number"},
      {"tel:+" + std::string(300, '1'), {}, "", std::nullopt, "longer than 259"},

      // Several recipients, percent-encoded UTF-8 bodies.
      {"sms:+420777123456,+421900556877?body=Hello%20there", {"+420777123456", "+421900556877"}, "", "Hello there"},
      {"SMS:+420-777-123-456", {"+420777123456"}},
      {"sms:+420777123456?body=", {"+420777123456"}, "", ""},
      {"sms:+420777123456?", {"+420777123456"}},
      {"sms:+420777123456?body=P%C5%99%C3%ADli%C5%A1%20%E2%82%AC", {"+420777123456"}, "", "P\xC5\x99\xC3\xADli\xC5\xA1 \xE2\x82\xAC"},
      {"sms:+420777123456?body=%F0%9F%98%80", {"+420777123456"}, "", "\xF0\x9F\x98\x80"},
      {"sms:+420777123456?subject=x&body=Hi", {"+420777123456"}, "", "Hi"},
      {"sms:+420777123456?BODY=Hi%26more%3Ddone", {"+420777123456"}, "", "Hi&more=done"},
      {"sms:+420777123456?body=line%0Anext", {"+420777123456"}, "", "line\nnext"},
      {"sms:+420777123456?body=1+1", {"+420777123456"}, "", "1+1"},
      {"sms:?body=hi", {}, "", "hi"},
      {"sms:7042;phone-context=example.com,+421900556877", {"7042", "+421900556877"}},

      {"sms:+420777123456,,+421900556877", {}, "", std::nullopt, "no number"},
      {"sms:+420777123456,", {}, "", std::nullopt, "no number"},
      {"sms:+420777123456?body=%C3%28", {}, "", std::nullopt, "not UTF-8"},
      {"sms:+420777123456?body=%ED%A0%80", {}, "", std::nullopt, "not UTF-8"},  // a surrogate
      {"sms:+420777123456?body=%C0%AF", {}, "", std::nullopt, "not UTF-8"},     // an overlong '/'
      {"sms:+420777123456?body=%F4%90%80%80", {}, "", std::nullopt, "not UTF-8"},  // past U+10FFFF
      {"sms:+420777123456?body=%E2%82", {}, "", std::nullopt, "not UTF-8"},     // cut short
      {"sms:+420777123456?body=a%00b", {}, "", std::nullopt, "0 character"},
      {"sms:+420777123456?body=%", {}, "", std::nullopt, "two hex digits"},
      {"sms:+420777123456?body=a&body=b", {}, "", std::nullopt, "two bodies"},
      {"sms:+420777123456?body", {}, "", std::nullopt, "not NAME=VALUE"},
      {"sms:+420777123456?&body=x", {}, "", std::nullopt, "not NAME=VALUE"},
      {"sms:+1234;ext=5", {}, "", std::nullopt, "extension"},
      {"sms:+420777123456&body=hi", {}, "", std::nullopt, "not a phone number"},
      {"sms:+1;phone-context=+1", {}, "", std::nullopt, "takes no ;phone-context="},
  };
  return cases;
}

TEST(PhoneLinks, EachLinkDialsOrSendsWhatItShowsOrIsRefused) {
  for (const LinkCase& row : Cases()) {
    // Rows hold raw control characters such as a newline, so the trace shows the escaped form of
    // the link.
    SCOPED_TRACE(PrintableLinkText(row.link));
    const char* command = PhoneLinkCommand(row.link);
    // Refused links must name a command too: PhoneLinkCommand goes by the scheme, and refusing the
    // rest is the parser's task. The assertion also protects the std::string built from command
    // below, which must not be given null.
    ASSERT_NE(command, nullptr);
    std::string error;
    const bool expectOk = row.error.empty();
    if (std::string(command) == "dial") {
      // The marker text lets the refusal branch tell an untouched output from one that was cleared
      // or half filled. On success both fields must be overwritten: a row without an extension
      // expects "" and fails if the marker is still there.
      CDialLink parsed{"unchanged", "unchanged"};
      const bool ok = ParseDialLink(row.link, parsed, &error);
      // ASSERT leaves the whole test, so the rows after a wrongly judged one are not run.
      ASSERT_EQ(ok, expectOk) << error;
      if (ok) {
        // A dial link carries exactly one number. The size is asserted first because front() on an
        // empty vector is undefined.
        ASSERT_EQ(row.numbers.size(), 1u);
        EXPECT_EQ(parsed.number, row.numbers.front());
        EXPECT_EQ(parsed.extension, row.extension);
      } else {
        // A fragment is enough, so the rest of the wording may change. row.error cannot be empty
        // here, as ok equals expectOk; an empty fragment would be found in any message.
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        // A refused link leaves nothing behind that could be dialled.
        EXPECT_EQ(parsed.number, "unchanged");
      }
    } else {
      CSmsLink parsed;
      const bool ok = ParseSmsLink(row.link, parsed, &error);
      ASSERT_EQ(ok, expectOk) << error;
      if (ok) {
        EXPECT_EQ(parsed.recipients, row.numbers);
        // The flag is compared apart from the text because a missing body and an empty one both
        // leave "" in parsed.body.
        EXPECT_EQ(parsed.hasBody, row.body.has_value());
        EXPECT_EQ(parsed.body, row.body.value_or(""));
      } else {
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        // The early numbers of a list may be good, as in a link that ends with a comma after
        // +420777123456. They must not be handed out when a later part is refused.
        EXPECT_TRUE(parsed.recipients.empty());
      }
    }
    // Whatever a refused link holds, the message shows no control character.
    for (const char c : error) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << error;
  }
}

// The scheme is matched in any case, but whole and with its colon: smsto:, telnet: and a bare
// "tel" begin like known schemes and still give null. callto: leads to the same command as tel:.
TEST(PhoneLinks, OnlyTheThreeSchemesAreLinks) {
  struct Row {
    const char* text;
    const char* command;
  };
  const Row rows[] = {{"tel:+1", "dial"}, {"Tel:1", "dial"}, {"CALLTO:+1", "dial"}, {"sms:+1", "sms"},
                      {"smsto:+1", nullptr}, {"telnet://host", nullptr}, {"+420777123456", nullptr},
                      {"tel", nullptr}, {"", nullptr}, {"--number", nullptr}};
  for (const Row& row : rows) {
    const char* command = PhoneLinkCommand(row.text);
    // Null is turned into the text "none" first, since a std::string must not be built from a null
    // pointer and comparing the raw pointers would compare addresses instead of text.
    EXPECT_EQ(command == nullptr ? std::string("none") : std::string(command),
              row.command == nullptr ? std::string("none") : std::string(row.command))
        << row.text;
  }
}

// Escaping works byte by byte, as \x and two upper-case hex digits. Being valid UTF-8 does not
// spare a control character: U+009B is encoded as C2 9B, and both bytes are escaped, while the
// accented letters pass through.
TEST(PhoneLinks, TextsShownFromALinkCarryNoTerminalControls) {
  struct Row {
    std::string text;
    std::string shown;
  };
  // Some literals are split, as in "a\xFF" "b", because a hex escape swallows every hex digit that
  // follows it. The last row gives its length, since the zero inside would otherwise end the text
  // after "a".
  const Row rows[] = {
      {"\x1B[2Jgone", "\\x1B[2Jgone"},
      {"a\xFF" "b", "a\\xFFb"},                            // not UTF-8
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},                   // the one-character CSI
      {"P\xC5\x99\xC3\xADli\xC5\xA1", "P\xC5\x99\xC3\xADli\xC5\xA1"},  // text stays as it is
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Row& row : rows) EXPECT_EQ(PrintableLinkText(row.text), row.shown);
}

}  // namespace
