/*
 * Turns a tel:, callto: or sms: link into numbers, an extension and a message text, or into an
 * error sentence. PhoneLinkCommand looks at the scheme alone; ParseDialLink and ParseSmsLink strip
 * it with AfterScheme and give each number with its parameters to ParseSubscriber, which does the
 * checking for both. Splitting at ?, comma, ; and & comes before percent-decoding, so an encoded
 * delimiter never splits anything. Both parsers fill a local result and move it out at the end, so
 * a refused link leaves the caller's struct as it was. Link text quoted in an error passes through
 * PrintableLinkText.
 */
#include "suite/host/PhoneLinks.h"

#include <cstdint>
#include <optional>

namespace {

// Folds only `text`, so `prefix` must be given in lower case: with "TEL:" as the prefix, even the
// link "TEL:1" would not match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Folds A-Z only, whatever the locale. Parameter and field names are compared after it, so ;EXT=12
// and ?BODY=x are recognised.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// These are dropped from numbers and extensions wherever they stand, not only between digits. A
// comma is not among them; in an sms: link it ends a recipient.
bool IsSeparator(char c) { return c == '-' || c == '.' || c == '(' || c == ')' || c == ' '; }
// Expects a character that IsHex accepted; anything else falls through to the last line and gives
// a meaningless value. 'B' gives 66 - 65 + 10 = 11.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not a well-formed one (overlong
// forms, surrogates and values past U+10FFFF are not).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // `at` must lie inside the text, as the lead byte is read without a check; both callers loop
  // only while their index is below size().
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  // 0x80 to 0xBF are continuation bytes and cannot lead, and 0xC0 and 0xC1 could only start
  // overlong two-byte forms. Leaving them out here is why the range test below needs no case for
  // length 2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the euro
    // sign.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // The lead byte alone lets these through: E0 80 80 comes out as 0 and is overlong, ED A0 80 as
  // the surrogate 0xD800, F4 90 80 80 as 0x110000.
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0;
  return length;
}

// %HH decoded; false on a '%' without two hex digits after it.
bool PercentDecode(std::string_view text, std::string& decoded) {
  decoded.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both hex digits must lie inside the text: for "%4" the test 2 >= 2 refuses it before text[2]
    // is read. "%2B" passes and gives 2 * 16 + 11 = 43, a '+'. On failure `decoded` keeps what was
    // decoded up to there.
    if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
    decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return true;
}

// Returns false so that callers can report and leave in one statement. A null `error` drops the
// message; a successful parse leaves *error untouched.
bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

std::string Quoted(std::string_view text) { return "\"" + PrintableLinkText(text) + "\""; }

// A parameter value of RFC 3966 (paramchar: unreserved, pct-encoded and "[]/:&+$").
bool IsParameterValue(std::string_view value) {
  if (value.empty()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%') {
      // With the escapes checked here, PercentDecode cannot fail later on a value that got
      // through.
      if (i + 2 >= value.size() || !IsHex(value[i + 1]) || !IsHex(value[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!(IsDigit(c) || IsAlpha(c) || std::string_view("-_.!~*'()[]/:&+$").find(c) != std::string_view::npos))
      return false;
  }
  return true;
}

// A domain name of RFC 3966's descriptor: labels of letters, digits and inner hyphens, the
// last one starting with a letter, an optional final dot.
bool IsDomainName(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return false;
  std::string_view last;
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!IsDigit(c) && !IsAlpha(c) && c != '-') return false;
    last = label;
    name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  }
  // The loop ran at least once and lets no empty label through, so `last` has a first character.
  // "1.example" passes and "example.1" does not, which also keeps out dotted IP addresses.
  return IsAlpha(last.front());
}

// The digits of a global number ("+" then digits and separators, at least one digit), without
// the separators; nullopt when it is not one.
std::optional<std::string> GlobalDigits(std::string_view text) {
  if (text.empty() || text.front() != '+') return std::nullopt;
  // The result starts with the "+", so a size of 1 at the end means no digit was found, as for "+
  // -". "+420-777" becomes "+420777"; a second '+' is neither digit nor separator and gives
  // nullopt.
  std::string digits = "+";
  for (const char c : text.substr(1)) {
    if (IsDigit(c)) {
      digits += c;
    } else if (!IsSeparator(c)) {
      return std::nullopt;
    }
  }
  if (digits.size() == 1) return std::nullopt;
  return digits;
}

// One telephone-subscriber of RFC 3966 (a number with its parameters), as tel: and sms: carry
// it; `text` is still percent-encoded.
bool ParseSubscriber(std::string_view text, CDialLink& parsed, std::string* error) {
  // With no ';' this is npos: substr(0, npos) then takes the whole text as the number, and `rest`
  // below starts empty.
  const std::size_t semicolon = text.find(';');
  std::string number;
  // Spaces and '#' come percent-encoded from browsers; the number's other characters need no
  // encoding, so decoding first only lets them be written either way.
  if (!PercentDecode(text.substr(0, semicolon), number))
    return Fail(error, "a '%' in the number " + Quoted(text.substr(0, semicolon)) + " is not followed by two hex digits");
  // Reached by "tel:", by "tel:;ext=1" and by an sms: list with nothing between two commas.
  if (number.empty()) return Fail(error, "the link holds no number");

  // Tested on the decoded number, so one that starts with %2B is global as well.
  const bool global = number.front() == '+';
  std::string dialled;
  if (global) {
    const std::optional<std::string> digits = GlobalDigits(number);
    if (!digits)
      return Fail(error, Quoted(number) + " is not a phone number: after '+' come digits, with - . ( ) or spaces between them");
    dialled = *digits;
  } else {
    for (const char c : number) {
      if (IsHex(c) || c == '*' || c == '#') {
        // Letters a-f are stored in upper case, so "12-ab#" becomes "12AB#".
        dialled += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
      } else if (!IsSeparator(c)) {
        return Fail(error, Quoted(number) + " is not a phone number: it may hold digits, * and #, with - . ( ) or spaces between them");
      }
    }
    // The number consisted of separators alone, as in "--".
    if (dialled.empty()) return Fail(error, Quoted(number) + " holds no digit");
  }
  // Measured after the separators are gone and with the "+" counted, so a global number may have
  // 258 digits.
  if (dialled.size() > kMaxLinkNumberLength)
    return Fail(error, "the number is longer than " + std::to_string(kMaxLinkNumberLength) + " characters");

  bool seenExtension = false;
  bool seenContext = false;
  bool seenSubaddress = false;
  std::string extension;
  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon);
  while (!rest.empty()) {
    // `rest` begins with ';' on every turn, because substr(next) below keeps that character. A
    // trailing ';' therefore leaves ";" and runs one more turn, where the empty name is refused.
    rest.remove_prefix(1);  // the ';'
    const std::size_t next = rest.find(';');
    const std::string_view parameter = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    const std::size_t equals = parameter.find('=');
    const std::string name = Lower(parameter.substr(0, equals));
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? parameter.substr(equals + 1) : std::string_view();
    if (name.empty()) return Fail(error, "the link has an empty parameter");
    for (const char c : name)
      if (!IsDigit(c) && !IsAlpha(c) && c != '-') return Fail(error, "the parameter name " + Quoted(name) + " is not valid");
    if (hasValue && !IsParameterValue(value))
      return Fail(error, "the value of ;" + PrintableLinkText(name) + "= is not valid: " + Quoted(value));

    if (name == "ext") {
      if (seenExtension) return Fail(error, "the link has two extensions");
      seenExtension = true;
      std::string decoded;
      if (!hasValue || !PercentDecode(value, decoded)) return Fail(error, ";ext= needs digits");
      for (const char c : decoded) {
        if (IsDigit(c)) {
          extension += c;
        } else if (!IsSeparator(c)) {
          return Fail(error, "the extension " + Quoted(decoded) + " is not digits");
        }
      }
      if (extension.empty()) return Fail(error, ";ext= needs digits");
    } else if (name == "phone-context") {
      if (seenContext) return Fail(error, "the link has two phone contexts");
      seenContext = true;
      if (global) return Fail(error, "a global number (one starting with '+') takes no ;phone-context=");
      std::string decoded;
      // decoded.front() needs a non-empty string. IsParameterValue has refused empty values by now
      // and each %HH yields one character, so a value that gets here decodes to at least one.
      if (!hasValue || !PercentDecode(value, decoded) ||
          !(decoded.front() == '+' ? GlobalDigits(decoded).has_value() : IsDomainName(decoded)))
        return Fail(error, ";phone-context= needs a number starting with '+' or a domain name");
    } else if (name == "isub") {
      if (seenSubaddress) return Fail(error, "the link has two subaddresses");
      seenSubaddress = true;
      if (!hasValue) return Fail(error, ";isub= needs a value");
    }
    // Other parameters say nothing about what is dialled; they are checked and passed over.
  }
  // Reached only after every parameter has passed, so `parsed` is never half filled.
  parsed.number = std::move(dialled);
  parsed.extension = std::move(extension);
  return true;
}

// What follows the scheme: "//" is passed over, as links in the wild write "tel://" and
// "callto://".
std::string_view AfterScheme(std::string_view link, std::size_t schemeLength) {
  // schemeLength counts the colon. The caller has already matched the scheme, so the link is at
  // least that long and substr cannot throw.
  std::string_view rest = link.substr(schemeLength);
  if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
  return rest;
}

}  // namespace

// The results are string literals, not to be freed, and equal the names of two rows in the command
// table.
const char* PhoneLinkCommand(std::string_view text) {
  if (StartsWithNoCase(text, "tel:") || StartsWithNoCase(text, "callto:")) return "dial";
  if (StartsWithNoCase(text, "sms:")) return "sms";
  return nullptr;
}

bool ParseDialLink(std::string_view link, CDialLink& parsed, std::string* error) {
  std::string_view rest;
  if (StartsWithNoCase(link, "tel:")) {
    rest = AfterScheme(link, 4);
  } else if (StartsWithNoCase(link, "callto:")) {
    rest = AfterScheme(link, 7);
  } else {
    return Fail(error, Quoted(link) + " is not a tel: or callto: link");
  }
  // A query belongs to no telephone number ('#' is a digit here, not a fragment).
  if (rest.find('?') != std::string_view::npos)
    return Fail(error, "a tel: link takes no '?': " + Quoted(link));
  CDialLink result;
  if (!ParseSubscriber(rest, result, error)) return false;
  parsed = std::move(result);
  return true;
}

bool ParseSmsLink(std::string_view link, CSmsLink& parsed, std::string* error) {
  if (!StartsWithNoCase(link, "sms:")) return Fail(error, Quoted(link) + " is not an sms: link");
  std::string_view rest = AfterScheme(link, 4);
  const std::size_t question = rest.find('?');
  const std::string_view recipients = rest.substr(0, question);
  CSmsLink result;
  // An empty recipient part is accepted: "sms:?body=hi" gives a body and no recipients, so callers
  // must expect an empty list.
  if (!recipients.empty()) {
    std::string_view list = recipients;
    // Ends only on a piece without a comma after it, so "1," still hands its empty last piece to
    // ParseSubscriber, which refuses it. Repeated numbers are kept.
    for (;;) {
      const std::size_t comma = list.find(',');
      CDialLink recipient;
      if (!ParseSubscriber(list.substr(0, comma), recipient, error)) return false;
      if (!recipient.extension.empty())
        return Fail(error, "a text message cannot go to an extension (" + Quoted(list.substr(0, comma)) + ")");
      result.recipients.push_back(std::move(recipient.number));
      if (comma == std::string_view::npos) break;
      list = list.substr(comma + 1);
    }
  }
  if (question != std::string_view::npos) {
    std::string_view fields = rest.substr(question + 1);
    // A bare '?' or a closing '&' ends the loop quietly, while an empty field in the middle, as in
    // "a=1&&b=2", is refused for its missing '='.
    while (!fields.empty()) {
      const std::size_t amp = fields.find('&');
      const std::string_view field = fields.substr(0, amp);
      fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
      const std::size_t equals = field.find('=');
      if (equals == std::string_view::npos || equals == 0)
        return Fail(error, "the field " + Quoted(field) + " is not NAME=VALUE");
      // The name is compared without percent-decoding; only its case is folded.
      if (Lower(field.substr(0, equals)) != "body") continue;  // fields of other uses are passed over
      if (result.hasBody) return Fail(error, "the link has two bodies");
      // Kept apart from the text, since "?body=" gives an empty body that still counts and makes a
      // second one an error.
      result.hasBody = true;
      // The field was split at its first '=', so later ones belong to the text, and '+' is not
      // turned into a space: "body=1+1=2" gives "1+1=2".
      if (!PercentDecode(field.substr(equals + 1), result.body))
        return Fail(error, "a '%' in the body is not followed by two hex digits");
      // Checked after decoding, because one character may span several escapes: %C3%A9 is two
      // bytes and a single step of length 2 here.
      for (std::size_t i = 0; i < result.body.size();) {
        // The text is handed on zero-terminated: a 0 would cut it short of what the link says.
        if (result.body[i] == '\0') return Fail(error, "the body holds a 0 character (%00)");
        const std::size_t length = Utf8SequenceLength(result.body, i);
        if (length == 0) return Fail(error, "the body is not UTF-8 text");
        i += length;
      }
    }
  }
  parsed = std::move(result);
  return true;
}

std::string PrintableLinkText(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string printable;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    // Must be known before `control` is worked out: text[i + 1] is read there only when the length
    // is 2, which proves that the byte exists.
    const std::size_t length = Utf8SequenceLength(text, i);
    // C0 and C1 controls and DEL: a terminal reads them as commands.
    const bool control = byte < 0x20 || byte == 0x7F ||
                         (length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0);
    // A malformed byte is written alone and the walk resumes at the next one, so E2 followed by
    // 'A' shows as \xE2A. A C1 control is a whole sequence and both its bytes are written: C2 9B
    // becomes \xC2\x9B.
    if (length == 0 || control) {
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < count; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        printable += "\\x";
        printable += kHex[b >> 4];
        printable += kHex[b & 0xF];
      }
      i += count;
      continue;
    }
    printable.append(text.substr(i, length));
    i += length;
  }
  return printable;
}
