// The support library's string utilities as the module's headers declare them.
//
// The module re-exports these members for the suite's older callers; it does not use them
// itself. Each one forwards to the support library function of the same name.
#pragma once

#include <string>

#define VORSHELL_STRINGUTILS_API __attribute__((visibility("default")))

namespace basic {

class VORSHELL_STRINGUTILS_API CStringUtils {
public:
  static std::u16string Utf8ToUCS2(const std::string& text);
  static std::string UCS2ToUtf8(const std::u16string& text);
  static std::string BEUCS2ToUtf8(const std::string& bigEndianUcs2);
  // Latin letters with diacritics become their base letters; *changed tells whether any did.
  static std::u16string RemoveDiacritics(const std::u16string& text, bool* changed = nullptr);

  CStringUtils& operator=(const CStringUtils& other);
};

}  // namespace basic
