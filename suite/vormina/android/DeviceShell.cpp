/*
 * Builds a command line for the phone's sh by quoting each word separately and joining the results
 * with spaces.
 */
#include "suite/vormina/android/DeviceShell.h"

namespace {

// A list of permitted characters, so whatever is not named here, including each byte of a
// non-ASCII letter, leads to quotes.
bool IsPlain(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '_':
    case '-':
    case '.':
    case '/':
    case ':':
    case ',':
    case '=':
    case '+':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string QuoteForDeviceShell(std::string_view argument) {
  // An empty argument counts as not plain; left bare it would vanish from the command line.
  bool plain = !argument.empty();
  for (const char c : argument) {
    if (!IsPlain(c)) {
      plain = false;
      break;
    }
  }
  if (plain) {
    return std::string(argument);
  }
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted.push_back('\'');
  // For example, it's becomes 'it'\''s'.
  for (const char c : argument) {
    if (c == '\'') {
      // Inside single quotes nothing is special, not even a backslash: close the quotes,
      // add an escaped quote, open them again.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string DeviceCommand(std::initializer_list<std::string_view> words) {
  std::string line;
  for (const std::string_view word : words) {
    if (!line.empty()) {
      line.push_back(' ');
    }
    line += QuoteForDeviceShell(word);
  }
  return line;
}
