// tel:, callto: and sms: links, as browsers, mail clients and contact cards hand them to the
// program that handles the scheme.
//
// tel: follows RFC 3966: a global number (+ and digits) or a local one (digits, A-F, * and #),
// with the visual separators - . ( ) (and spaces, which links in the wild carry, also as
// %20) taken out; ;ext= is kept apart from the number, ;phone-context= and ;isub= are checked
// and the local number is dialled as it stands, other parameters are checked and passed
// over. callto: carries the same number, with or without "//". sms: follows RFC 5724: one or
// more such numbers separated by commas, then ?body= with the percent-encoded UTF-8 text.
//
// Anything that does not fit is refused with a message saying what is wrong, never repaired
// into a number the link did not show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The longest number a link may carry: what the dial block holds, so nothing is ever cut.
inline constexpr std::size_t kMaxLinkNumberLength = 259;

struct CDialLink {
  std::string number;     // what is dialled: "+" and digits, or the local number
  std::string extension;  // ;ext= without separators, or empty
};

struct CSmsLink {
  std::vector<std::string> recipients;  // numbers as in CDialLink::number
  bool hasBody = false;                 // the link has a body field (it may be empty)
  std::string body;                     // UTF-8
};

// The host command a link belongs to: "dial" for tel: and callto:, "sms" for sms:, nullptr
// when the text is no such link. The scheme is matched without regard to case.
const char* PhoneLinkCommand(std::string_view text);

// False with *error set when the link is malformed.
[[nodiscard]] bool ParseDialLink(std::string_view link, CDialLink& parsed, std::string* error);
[[nodiscard]] bool ParseSmsLink(std::string_view link, CSmsLink& parsed, std::string* error);

// A text from a link as it may be shown in a message: control characters and bytes that are
// not UTF-8 as \xNN, so a hostile link cannot move the cursor or rewrite the terminal.
std::string PrintableLinkText(std::string_view text);
