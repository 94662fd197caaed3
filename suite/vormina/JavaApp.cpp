/*
 * Tells archives from descriptors by the leading bytes, then searches for marker text without
 * unpacking or parsing anything.
 */
#include "suite/vormina/JavaApp.h"

#include <algorithm>
#include <cstring>

namespace {

// A plain byte search is enough because ZIP stores entry names uncompressed.
bool Contains(const std::vector<BYTE>& content, const char* text) {
  const std::size_t length = std::strlen(text);
  return std::search(content.begin(), content.end(), text, text + length) != content.end();
}

bool HasLine(const std::string& text, const std::string& key) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = text.find('\n', position);
    std::string line = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    // The characters form a set, so the three bytes of a UTF-8 byte order mark are skipped along
    // with blanks, on whichever line they stand.
    const std::size_t first = line.find_first_not_of(" \t\xEF\xBB\xBF");
    if (first != std::string::npos && line.compare(first, key.size(), key) == 0) {
      return true;
    }
    if (end == std::string::npos) {
      break;
    }
    position = end + 1;
  }
  return false;
}

}  // namespace

std::string JavaAppKind(const std::vector<BYTE>& content) {
  static const BYTE kZipHeader[] = {'P', 'K', 3, 4};
  if (content.size() >= 4 && std::equal(kZipHeader, kZipHeader + 4, content.begin())) {
    // A ZIP without a manifest ends here and is never tried as a descriptor.
    return Contains(content, "META-INF/MANIFEST.MF") ? "jar" : "";
  }
  // A descriptor is text: no NUL bytes.
  if (std::find(content.begin(), content.end(), BYTE{0}) != content.end()) {
    return "";
  }
  const std::string text(content.begin(), content.end());
  // Both lines must be present, in either order.
  return HasLine(text, "MIDlet-Name:") && HasLine(text, "MIDlet-Jar-URL:") ? "jad" : "";
}
