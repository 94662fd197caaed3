#include "src/phonebook/EmailAddress.h"

namespace {

// Letters of the Latin, Greek and Cyrillic alphabets (the ones phone keyboards offer).
bool IsLetter(char16_t unit) {
  if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) {
    return true;
  }
  if (unit >= 0x00C0 && unit <= 0x024F) {
    return unit != 0x00D7 && unit != 0x00F7;  // the multiplication and division signs
  }
  return (unit >= 0x0386 && unit <= 0x03FF) || (unit >= 0x0400 && unit <= 0x04FF) ||
         (unit >= 0x1E00 && unit <= 0x1EFF);
}

bool IsAllowed(char16_t unit) {
  return IsLetter(unit) || (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.' || unit == u'_' ||
         unit == u'@';
}

}  // namespace

bool IsValidEmailAddress(std::u16string_view text) {
  const std::size_t at = text.find(u'@');
  if (at == std::u16string_view::npos || at == 0 || text.find(u'@', at + 1) != std::u16string_view::npos) {
    return false;
  }
  for (char16_t unit : text) {
    if (!IsAllowed(unit)) {
      return false;
    }
  }
  const std::u16string_view domain = text.substr(at + 1);
  if (domain.empty() || domain.front() == u'.' || domain.back() == u'.') {
    return false;
  }
  return domain.find(u"..") == std::u16string_view::npos;
}
