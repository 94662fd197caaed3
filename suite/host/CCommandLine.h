// The options of one host subcommand: "--name value", "--name=value", "--flag" and plain
// words, in any order. Every option a command accepts is declared, so a mistyped one is an
// error instead of being ignored.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

class CCommandLine {
public:
  // argv holds the words after the subcommand. False with *error set on an unknown option, a
  // value option without its value or a flag given a value.
  [[nodiscard]] bool Parse(int argc, char** argv, std::initializer_list<std::string_view> valueOptions,
                           std::initializer_list<std::string_view> flags, std::string* error);

  bool Has(std::string_view name) const;
  // The last value given for the option.
  std::optional<std::string> Value(std::string_view name) const;
  // Every value given for a repeatable option, in order.
  std::vector<std::string> Values(std::string_view name) const;
  const std::vector<std::string>& Words() const { return m_words; }

  // A 32-bit number (decimal, or hex with 0x); `fallback` when the option is absent. False with
  // *error set when the value is not such a number.
  [[nodiscard]] bool Number(std::string_view name, DWORD fallback, DWORD& value, std::string* error) const;

private:
  std::vector<std::pair<std::string, std::string>> m_options;  // name, value ("" for flags)
  std::vector<std::string> m_words;
};

// The same number syntax for other places (source ids in words).
[[nodiscard]] bool ParseNumber(const std::string& text, DWORD& value);
