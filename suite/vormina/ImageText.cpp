/*
 * Converts image text between UTF-8 and UTF-16 and copies wide text, by way of the vor::text
 * helpers.
 */
#include "suite/vormina/ImageText.h"

#include "suite/support/UnicodeText.h"

std::u16string ImageTextToWide(const std::string& utf8) {
  std::u16string wide;
  vor::text::AppendUtf8AsUtf16(wide, utf8.data(), utf8.size());
  return wide;
}

std::string WideToImageText(const std::u16string& text) {
  std::string utf8;
  vor::text::AppendUtf16AsUtf8(utf8, text.data(), text.size());
  return utf8;
}

// A null text gives an empty string, the same as an empty text does.
std::u16string BoundedWide(LPCWSTR text, std::size_t limit) {
  if (text == nullptr) {
    return {};
  }
  return std::u16string(text, vor::text::BoundedLength(text, limit));
}
