/*
 * Splits a subcommand's arguments into options and plain words, then answers lookups by option
 * name. Parse fills both lists from scratch and stops at the first error, keeping what it had
 * stored by then, so results count only after it returned true. Repeated options stay in the list
 * in order, which lets Value take the last one and Values return them all.
 */
#include "suite/host/CCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/win/TextConv.h"

namespace {

bool Contains(std::initializer_list<std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Bytes above ASCII as \xNN, so a word that is not UTF-8 can be shown in a message.
std::string Escaped(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
      continue;
    }
    // Backslash, x, two hex digits and the terminator make five chars: byte 0xE9 becomes \xE9.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    shown += escape;
  }
  return shown;
}

// Every text of the command line goes on as UTF-16 (or the locale's character set); a word
// that is not UTF-8 would lose or change characters on the way, so it is refused whole.
bool IsUtf8(std::string_view word) {
  std::u16string ignored;
  return FromUtf8Strict(word, ignored);
}

}  // namespace

bool ParseNumber(const std::string& text, DWORD& value) {
  // strtoull takes a sign and would turn "-1" into a huge number, so signs are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x10" gives 16, "10" gives 10 and "010", read as octal, gives
  // 8.
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  // Rejects trailing characters ("12x") and anything above 32 bits (0x100000000); `value` is then
  // left unchanged.
  if (errno != 0 || end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) {
    return false;
  }
  value = static_cast<DWORD>(parsed);
  return true;
}

bool CCommandLine::Parse(int argc, char** argv, std::initializer_list<std::string_view> valueOptions,
                         std::initializer_list<std::string_view> flags, std::string* error) {
  m_options.clear();
  m_words.clear();
  bool onlyWords = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!onlyWords && word == "--") {
      onlyWords = true;
      continue;
    }
    // A lone "-" or "-x" is a plain word, and after "--" so is everything else.
    if (onlyWords || word.size() < 3 || word.substr(0, 2) != "--") {
      if (!IsUtf8(word)) {
        *error = "\"" + Escaped(word) + "\" is not UTF-8 text";
        return false;
      }
      m_words.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(2);
    std::optional<std::string> value;
    // Only the first '=' splits: "--a=b=c" gives name "a" and value "b=c". "--a=" gives an empty
    // value that still counts as given.
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    if (Contains(flags, name)) {
      if (value) {
        *error = "--" + std::string(name) + " takes no value";
        return false;
      }
      m_options.emplace_back(std::string(name), std::string());
      continue;
    }
    if (!Contains(valueOptions, name)) {
      *error = "unknown option --" + (IsUtf8(name) ? std::string(name) : Escaped(name));
      return false;
    }
    if (!value) {
      if (i + 1 >= argc) {
        *error = "--" + std::string(name) + " needs a value";
        return false;
      }
      // The next word is taken as the value even if it starts with "--", and the loop then skips
      // it.
      value = argv[++i];
    }
    if (!IsUtf8(*value)) {
      *error = "--" + std::string(name) + " \"" + Escaped(*value) + "\" is not UTF-8 text";
      return false;
    }
    m_options.emplace_back(std::string(name), *value);
  }
  return true;
}

bool CCommandLine::Has(std::string_view name) const {
  return std::any_of(m_options.begin(), m_options.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CCommandLine::Value(std::string_view name) const {
  for (auto it = m_options.rbegin(); it != m_options.rend(); ++it) {
    if (it->first == name) {
      return it->second;
    }
  }
  return std::nullopt;
}

std::vector<std::string> CCommandLine::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [optionName, value] : m_options) {
    if (optionName == name) {
      values.push_back(value);
    }
  }
  return values;
}

bool CCommandLine::Number(std::string_view name, DWORD fallback, DWORD& value, std::string* error) const {
  const std::optional<std::string> text = Value(name);
  if (!text) {
    value = fallback;
    return true;
  }
  if (!ParseNumber(*text, value)) {
    *error = "--" + std::string(name) + " needs a number, not \"" + *text + "\"";
    return false;
  }
  return true;
}
