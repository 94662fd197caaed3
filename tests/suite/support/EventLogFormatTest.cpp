// The formatter behind the event log: C printf for numbers, the Windows meaning for strings.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <functional>
#include <ostream>
#include <string>

#include "suite/support/EventLog.h"

namespace {

// Calls to basFormatList with narrow and wide formats are compared with the exact UTF-8 text they
// should give. N and W turn their variable arguments into the va_list it takes, so a test passes
// arguments as a printf caller would. Each row of kCases wraps one such call in a lambda, which
// GivesExpectedText runs, while CaseName turns the row's name into a test name. The separate tests
// at the end deal with %n, unterminated buffers, huge widths and null formats.
std::string N(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = basFormatList(format, args);
  va_end(args);
  return out;
}

std::string W(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The char16_t format selects the other overload, in which plain %s reads a wide string. The
  // text is kept in a local so that va_end runs before the return.
  std::string out = basFormatList(format, args);
  va_end(args);
  return out;
}

struct FormatCase {
  const char* name;
  // A callable, so that rows with different argument types fit one table and the formatting
  // happens inside the test.
  std::function<std::string()> format;
  std::string expected;
};

const char16_t kWideCzech[] = u"P\u0159\u00edli\u0161";  // "Příliš"
// The same six characters as above take nine bytes here, which tells a count of characters from a
// count of bytes.
const char kUtf8Czech[] = "P\xC5\x99\xC3\xADli\xC5\xA1";
// Typed nulls, so that each passes through the ellipsis as the kind of pointer its conversion
// reads.
const char16_t* const kNullWide = nullptr;
const char* const kNullNarrow = nullptr;

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, GivesExpectedText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(c.format(), c.expected) << c.name;
}

// Some expected values are worked out by hand. %hd keeps 16 bits of 70000, so 70000 - 65536 =
// 4464, and %hhu keeps 8 bits of 257, giving 1. %8S puts two spaces before the six Czech
// characters, although they fill nine bytes. %.1S takes only the first half of a surrogate pair,
// which becomes the replacement character EF BF BD.
const FormatCase kCases[] = {
    // Numbers go to the C library unchanged.
    {"code", [] { return N("error 0x%08X", 0x57u); }, "error 0x00000057"},
    {"code max", [] { return N("0x%08X", 0xFFFFFFFFu); }, "0xFFFFFFFF"},
    {"signed", [] { return N("%d|%5d|%-5d|%+d", -3, 42, 42, 7); }, "-3|   42|42   |+7"},
    {"unsigned", [] { return N("%u %x %o", 4000000000u, 255u, 8u); }, "4000000000 ff 10"},
    {"lengths", [] { return N("%ld %lld %zu %hd %hhu", -5L, -6LL, std::size_t{7}, 70000, 257); },
     "-5 -6 7 4464 1"},
    {"microsoft I64", [] { return N("%I64u %I64d", 18446744073709551615ULL, -1LL); },
     "18446744073709551615 -1"},
    {"star width and precision", [] { return N("[%*d][%.*f]", 4, 7, 2, 3.14159); }, "[   7][3.14]"},
    {"negative star width aligns left", [] { return N("[%*d]", -4, 7); }, "[7   ]"},
    {"double", [] { return N("%.3f %g", 1.5, 0.25); }, "1.500 0.25"},
    {"percent", [] { return N("100%% done"); }, "100% done"},
    // Narrow format: %s narrow, %S/%ls/%ws wide.
    {"narrow %s", [] { return N("[%s]", "abc"); }, "[abc]"},
    {"narrow %S is wide", [] { return N("[%S]", u"abc"); }, "[abc]"},
    {"narrow %ls is wide", [] { return N("[%ls]", kWideCzech); }, std::string("[") + kUtf8Czech + "]"},
    {"narrow %ws is wide", [] { return N("[%ws]", u"x"); }, "[x]"},
    {"narrow %hs is narrow", [] { return N("[%hs]", "y"); }, "[y]"},
    // Wide format: %s/%ls wide, %S/%hs narrow.
    {"wide %s is wide", [] { return W(u"[%s]", kWideCzech); }, std::string("[") + kUtf8Czech + "]"},
    {"wide %ls is wide", [] { return W(u"[%ls]", u"q"); }, "[q]"},
    {"wide %S is narrow", [] { return W(u"[%S]", kUtf8Czech); }, std::string("[") + kUtf8Czech + "]"},
    {"wide %hs is narrow", [] { return W(u"[%hs]", "n"); }, "[n]"},
    {"wide literal text", [] { return W(u"\u010c\u00e1st %d", 2); }, "\xC4\x8C\xC3\xA1st 2"},
    {"wide numbers", [] { return W(u"0x%08X %u", 0xABCu, 5u); }, "0x00000ABC 5"},
    // Null strings print as (null) in either width.
    {"null narrow", [] { return N("[%s]", kNullNarrow); }, "[(null)]"},
    {"null wide in narrow", [] { return N("[%S]", kNullWide); }, "[(null)]"},
    {"null wide in wide", [] { return W(u"[%s]", kNullWide); }, "[(null)]"},
    {"null narrow in wide", [] { return W(u"[%S]", kNullNarrow); }, "[(null)]"},
    // Width pads by characters, precision limits the units read.
    {"string width", [] { return N("[%6s][%-6s]", "ab", "ab"); }, "[    ab][ab    ]"},
    {"wide width counts characters", [] { return N("[%8S]", kWideCzech); },
     std::string("[  ") + kUtf8Czech + "]"},
    {"precision", [] { return N("[%.2s][%.3S]", "abcdef", u"uvwxyz"); }, "[ab][uvw]"},
    {"precision cut in a surrogate pair", [] { return N("[%.1S]", u"\U0001F600"); }, "[\xEF\xBF\xBD]"},
    // Characters.
    {"narrow %c and %C", [] { return N("%c%C", 'a', u'\u00e9'); }, "a\xC3\xA9"},
    {"wide %c and %C", [] { return W(u"%c%C", u'\u00e9', 'b'); }, "\xC3\xA9" "b"},
    // Malformed text never leaks through.
    {"lone surrogate", [] { return N("%S", u"a\xD800z"); }, "a\xEF\xBF\xBDz"},
    {"invalid UTF-8 argument", [] { return N("%s", "a\xFFz"); }, "a\xEF\xBF\xBDz"},
    {"unknown conversion printed as written", [] { return N("50%y off"); }, "50%y off"},
    {"trailing percent", [] { return N("abc%"); }, "abc%"},
};

std::string CaseName(const ::testing::TestParamInfo<FormatCase>& info) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in these names, so "narrow %s" becomes
  // "narrow__s". Names must still differ after that. The cast is needed because isalnum is
  // undefined for negative char values.
  for (const char* c = info.param.name; *c != 0; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Conversions, FormatTable, ::testing::ValuesIn(kCases), CaseName);

TEST(EventLogFormat, PercentNConsumesItsArgumentAndWritesNothing) {
  int written = 12345;
  // The 9 proves that the pointer was taken from the argument list; otherwise %d would have read
  // it instead.
  EXPECT_EQ(N("ab%ncd %d", &written, 9), "abcd 9");
  EXPECT_EQ(written, 12345);
}

TEST(EventLogFormat, PrecisionStopsReadingBeforeUnterminatedEnd) {
  // Neither buffer has a terminator: the precision must be the only bound of the read
  // (AddressSanitizer builds catch a read past it).
  const char narrow[3] = {'x', 'y', 'z'};
  const char16_t wide[3] = {u'x', u'y', u'z'};
  EXPECT_EQ(N("%.3s|%.3S", narrow, wide), "xyz|xyz");
}

TEST(EventLogFormat, HugeWidthIsClamped) {
  // Taken literally, the width would ask for about 2 GB of padding.
  const std::string out = N("%*d", INT_MAX, 1);
  EXPECT_LT(out.size(), 70000u);
  // The clamp cuts the padding and not the number, which still ends the text.
  EXPECT_EQ(out.back(), '1');
}

TEST(EventLogFormat, NullFormat) {
  // A null format has no text to walk through, so it gives the same (null) as a null string
  // argument.
  EXPECT_EQ(N(nullptr), "(null)");
  EXPECT_EQ(W(nullptr), "(null)");
}

}  // namespace
