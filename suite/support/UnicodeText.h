// UTF-8 / UTF-16 helpers of the support library, over platform/win's TextConv.
//
// Every function reads at most the number of units it is given and never past them, so a
// caller may bound a scan by a precision or a buffer length. Malformed input never fails in
// the Append forms: an unpaired surrogate or an invalid UTF-8 sequence becomes U+FFFD, so the
// output is always well-formed.
#pragma once

#include <cstddef>
#include <string>

namespace vor::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of one code point (a surrogate or a value above U+10FFFF becomes
// U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// Appends `count` UTF-16 units as UTF-8.
void AppendUtf16AsUtf8(std::string& out, const char16_t* units, std::size_t count);
// Appends `count` bytes of UTF-8, replacing every malformed sequence with U+FFFD.
void AppendValidUtf8(std::string& out, const char* bytes, std::size_t count);
// Appends `count` bytes of UTF-8 as UTF-16, replacing every malformed sequence with U+FFFD.
void AppendUtf8AsUtf16(std::u16string& out, const char* bytes, std::size_t count);

// Number of units before the terminator, looking at no more than `limit` units.
std::size_t BoundedLength(const char16_t* text, std::size_t limit);
std::size_t BoundedLength(const char* text, std::size_t limit);

}  // namespace vor::text
