#include "suite/host/CCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

bool Contains(std::initializer_list<std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool ParseNumber(const std::string& text, DWORD& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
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
    if (onlyWords || word.size() < 3 || word.substr(0, 2) != "--") {
      m_words.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(2);
    std::optional<std::string> value;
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
      *error = "unknown option --" + std::string(name);
      return false;
    }
    if (!value) {
      if (i + 1 >= argc) {
        *error = "--" + std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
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
