/*
 * Lets the shared dial-number cleaner pick the number out of the entry, then lowercases P and W in
 * place.
 */
#include "src/messages/SmsNumber.h"

#include "suite/support/DialNumber.h"

std::u16string SmsNumberFromEntry(std::u16string_view entry) {
  std::u16string number = vor::text::CleanDialNumber(entry);
  for (char16_t& unit : number) {
    if (unit == u'P' || unit == u'W') {
      unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    }
  }
  return number;
}
