#include "src/core/CStringUtils.h"

#include "suite/support/Support.h"

namespace basic {

std::u16string CStringUtils::Utf8ToUCS2(const std::string& text) { return ::Utf8ToUCS2(text); }

std::string CStringUtils::UCS2ToUtf8(const std::u16string& text) { return ::UCS2ToUtf8(text); }

std::string CStringUtils::BEUCS2ToUtf8(const std::string& bigEndianUcs2) { return ::BEUCS2ToUtf8(bigEndianUcs2); }

std::u16string CStringUtils::RemoveDiacritics(const std::u16string& text, bool* changed) {
  return ::RemoveDiacritics(text, changed);
}

// The class holds no state; the operator exists because the suite's callers link against it.
CStringUtils& CStringUtils::operator=(const CStringUtils&) = default;

}  // namespace basic
