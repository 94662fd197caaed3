/*
 * Fills message texts in one pass from left to right, copying whatever is not a placeholder.
 * Inserted text is not scanned again in either function.
 */
#include "src/core/MessageFormat.h"

std::u16string FormatTextMessage(std::u16string_view format, std::initializer_list<std::u16string_view> texts) {
  std::u16string out;
  out.reserve(format.size());
  auto next = texts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c != u'%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    if (format[i + 1] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (format[i + 1] == u's') {
      length = 2;
    } else if (format[i + 1] == u'l' && i + 2 < format.size() && format[i + 2] == u's') {
      length = 3;
    }
    if (length == 0) {
      out.push_back(c);
      continue;
    }
    if (next != texts.end()) {
      out.append(*next);
      ++next;
    }
    // The loop's own ++i steps over the last character: "%ls" has length 3, so i moves by 2 here
    // and by 1 there.
    i += length - 1;
  }
  return out;
}

std::u16string ReplaceAppName(std::u16string text, std::u16string_view appName) {
  static constexpr std::u16string_view kPlaceholder = u"%APPNAME%";
  std::size_t at = 0;
  while ((at = text.find(kPlaceholder, at)) != std::u16string::npos) {
    text.replace(at, kPlaceholder.size(), appName);
    // Searching on behind the inserted name keeps a name that itself contains the placeholder from
    // looping forever.
    at += appName.size();
  }
  return text;
}
