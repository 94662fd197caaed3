#include "src/messages/SmsNumber.h"

std::u16string SmsNumberFromEntry(std::u16string_view entry) {
  std::u16string_view number = entry;
  const std::size_t open = entry.rfind(u'(');
  if (open != std::u16string_view::npos) {
    number = entry.substr(open + 1);
    const std::size_t close = number.find(u')');
    if (close != std::u16string_view::npos) {
      number = number.substr(0, close);
    }
  }
  std::u16string dialable;
  dialable.reserve(number.size());
  for (char16_t unit : number) {
    if ((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'*' || unit == u'#' ||
        unit == u'p' || unit == u'w') {
      dialable.push_back(unit);
    } else if (unit == u'P' || unit == u'W') {
      dialable.push_back(static_cast<char16_t>(unit + (u'a' - u'A')));
    }
  }
  return dialable;
}
