/*
 * Composes the text of a path field from a selection and copies a text into a fixed buffer,
 * without any state between calls.
 */
#include "src/browse/folders/BrowsePathRules.h"

#include <algorithm>

std::u16string ComposeSelectionText(const std::u16string& field, const std::u16string& selectedPath,
                                    bool folderSelected) {
  if (selectedPath.empty()) {
    return field;
  }
  if (!folderSelected) {
    return selectedPath;
  }
  const std::size_t slash = field.rfind(u'/');
  // Field "/a/x.txt" with folder "/b" gives "/b/x.txt"; a field ending in '/' has an empty name
  // and gives "/b/".
  const std::u16string name = slash == std::u16string::npos ? field : field.substr(slash + 1);
  std::u16string text = selectedPath;
  if (text.back() != u'/') {
    text += u'/';
  }
  return text + name;
}

void CopyPathToBuffer(const std::u16string& text, WCHAR* buffer, DWORD length) {
  if (buffer == nullptr || length == 0) {
    return;
  }
  // `length` is at least 1 here, so the subtraction cannot wrap.
  const std::size_t units = std::min<std::size_t>(text.size(), length - 1);
  std::copy_n(text.data(), units, buffer);
  buffer[units] = 0;
}
