// Paths of a phone's file system: '\' separates folders and "\" is the root. A path's
// components are checked before use, so a device path can never name anything outside the
// phone's own tree (or, mirrored, outside the local mirror folder): no empty, "." or ".."
// component, no control characters and none of / : * ? " < > |.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class CDevicePath {
public:
  // ERROR_BAD_PATHNAME for a path that is not absolute ("\..."), ERROR_INVALID_NAME for a
  // component that is not allowed. A trailing '\' is ignored.
  [[nodiscard]] static DWORD Parse(const std::u16string& text, CDevicePath* path);
  // True for a name that may stand as one component.
  static bool IsValidName(const std::u16string& name);

  bool IsRoot() const { return m_components.empty(); }
  const std::vector<std::u16string>& Components() const { return m_components; }
  std::u16string Name() const { return m_components.empty() ? std::u16string() : m_components.back(); }
  CDevicePath Parent() const;
  CDevicePath Child(const std::u16string& name) const;
  // "\a\b" (the root is "\").
  std::u16string ToWide() const;
  // The same, in the image's UTF-8 form.
  std::string ToImageText() const;

private:
  std::vector<std::u16string> m_components;
};

// Case-insensitive match of a name with a pattern of '*' and '?' (ASCII letters fold).
bool MatchesPattern(const std::u16string& name, const std::u16string& pattern);
