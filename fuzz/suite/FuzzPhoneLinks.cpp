// tel:, callto: and sms: links from any bytes.
//
// What must hold: a link that parses gives only what a phone can dial (a '+' only in front,
// then digits, A-F, '*' and '#'; never empty, never longer than the dial block holds), an
// extension of digits only, and a body that is UTF-8 without a 0; a dial number written back
// as a tel: link parses to itself; and a text shown from a link has no control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "suite/host/PhoneLinks.h"

namespace {

void CheckDialNumber(const std::string& number) {
  FUZZ_CHECK(!number.empty() && number.size() <= kMaxLinkNumberLength);
  for (std::size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '*' || c == '#';
    FUZZ_CHECK(digit || (c == '+' && i == 0));
  }
  if (number[0] == '+') FUZZ_CHECK(number.size() > 1 && number.find_first_not_of("+0123456789") == std::string::npos);
  CDialLink again;
  FUZZ_CHECK(ParseDialLink("tel:" + number, again, nullptr));
  FUZZ_CHECK(again.number == number && again.extension.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const std::string& link : {std::string(input), "tel:" + std::string(input), "sms:" + std::string(input)}) {
    std::string error;
    CDialLink dial;
    if (ParseDialLink(link, dial, &error)) {
      CheckDialNumber(dial.number);
      FUZZ_CHECK(dial.extension.find_first_not_of("0123456789") == std::string::npos);
    } else {
      FUZZ_CHECK(!error.empty());
    }
    CSmsLink sms;
    error.clear();
    if (ParseSmsLink(link, sms, &error)) {
      for (const std::string& number : sms.recipients) CheckDialNumber(number);
      FUZZ_CHECK(sms.body.find('\0') == std::string::npos);
      // UTF-8 text is shown as it is once its controls are gone; bytes that are not UTF-8
      // would be shown as \xNN.
      std::string plain;
      for (std::size_t i = 0; i < sms.body.size(); ++i) {
        const auto c = static_cast<unsigned char>(sms.body[i]);
        if (c == 0xC2 && i + 1 < sms.body.size() && static_cast<unsigned char>(sms.body[i + 1]) < 0xA0) {
          ++i;
        } else if (c >= 0x20 && c != 0x7F) {
          plain += sms.body[i];
        }
      }
      FUZZ_CHECK(PrintableLinkText(plain) == plain);
    } else {
      FUZZ_CHECK(!error.empty());
    }
    for (const char c : error) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  for (const char c : PrintableLinkText(input)) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  return 0;
}
