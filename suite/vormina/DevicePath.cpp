/*
 * Turns path text into a list of checked components and back, and matches names against wildcard
 * patterns. Parse applies IsValidName to the components it stores, and the other path methods work
 * on that list without looking at the text again. Parent and Child return changed copies.
 */
#include "suite/vormina/DevicePath.h"

#include "platform/win/WinError.h"
#include "suite/vormina/ImageText.h"

DWORD CDevicePath::Parse(const std::u16string& text, CDevicePath* path) {
  if (text.empty() || text[0] != u'\\') {
    return ERROR_BAD_PATHNAME;
  }
  // Built aside, so the caller's path is untouched when a later component is refused.
  CDevicePath parsed;
  std::size_t start = 1;
  while (start < text.size()) {
    const std::size_t end = text.find(u'\\', start);
    const std::u16string component = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // A single trailing '\' already ends the loop by its condition. This catches one more: "\a\\"
    // still gives just "a", while "\a\\b" has its empty component in the middle and gets
    // ERROR_INVALID_NAME.
    if (end == text.size() - 1 && component.empty()) {
      break;
    }
    if (!IsValidName(component)) {
      return ERROR_INVALID_NAME;
    }
    parsed.m_components.push_back(component);
    if (end == std::u16string::npos) {
      break;
    }
    start = end + 1;
  }
  *path = std::move(parsed);
  return 0;
}

bool CDevicePath::IsValidName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u".." || name.size() > 255) {
    return false;
  }
  for (char16_t unit : name) {
    if (unit < 0x20 || unit == u'/' || unit == u'\\' || unit == u':' || unit == u'*' || unit == u'?' ||
        unit == u'"' || unit == u'<' || unit == u'>' || unit == u'|') {
      return false;
    }
  }
  return true;
}

CDevicePath CDevicePath::Parent() const {
  CDevicePath parent = *this;
  // The root is its own parent.
  if (!parent.m_components.empty()) {
    parent.m_components.pop_back();
  }
  return parent;
}

CDevicePath CDevicePath::Child(const std::u16string& name) const {
  CDevicePath child = *this;
  // Appended as is: the component rules hold only for a name that was checked beforehand.
  child.m_components.push_back(name);
  return child;
}

std::u16string CDevicePath::ToWide() const {
  if (m_components.empty()) {
    return u"\\";
  }
  std::u16string text;
  for (const std::u16string& component : m_components) {
    text += u'\\';
    text += component;
  }
  return text;
}

std::string CDevicePath::ToImageText() const {
  return WideToImageText(ToWide());
}

namespace {
char16_t Fold(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}
}  // namespace

bool MatchesPattern(const std::u16string& name, const std::u16string& pattern) {
  // "*.*" matches every name, with or without a dot, as the system's searches do.
  if (pattern == u"*.*" || pattern == u"*") {
    return true;
  }
  // starP is the last '*' seen and starN the end of what it has swallowed. On a mismatch the star
  // takes one more unit and matching resumes behind it: for "aab" and "*ab", 'b' fails against the
  // second 'a', so the star takes the first 'a' and "ab" then fits.
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starP = std::u16string::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    // '*' first: a name read from an image may hold a '*' itself, which must not use up the
    // pattern's star as a plain character.
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++n;
      ++p;
    } else if (starP != std::u16string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // Stars left over match nothing, so "ab" fits "ab*".
  while (p < pattern.size() && pattern[p] == u'*') {
    ++p;
  }
  return p == pattern.size();
}
