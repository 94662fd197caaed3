/*
 * Compacts a text in place: kept units are copied down over dropped ones, so the write index never
 * passes the read index.
 */
#include "src/phonebook/PartColumnText.h"

void FoldControlCharacters(std::u16string& text) {
  std::size_t out = 0;
  bool inRun = false;
  for (std::size_t in = 0; in < text.size(); ++in) {
    const char16_t unit = text[in];
    if (unit < 0x20) {
      if (!inRun) {
        text[out++] = u' ';
        inRun = true;
      }
      continue;
    }
    inRun = false;
    text[out++] = unit;
  }
  text.resize(out);
}
