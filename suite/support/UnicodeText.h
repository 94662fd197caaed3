// UTF-8 / UTF-16 helpers shared by the support library's formatter and string utilities.
//
// Every function reads at most the number of units it is given and never past them, so a
// caller may bound a scan by a precision or a buffer length. Malformed input never fails:
// an unpaired surrogate or an invalid UTF-8 byte becomes U+FFFD, so the output is always
// well-formed.
#pragma once

#include <cstddef>
#include <string>

namespace vor::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of one code point (a surrogate or a value above U+10FFFF becomes
// U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
// Appends the UTF-16 form of one code point, with the same replacement rule.
void AppendUtf16(std::u16string& out, char32_t codePoint);

// Appends `count` UTF-16 units as UTF-8.
void AppendUtf16AsUtf8(std::string& out, const char16_t* units, std::size_t count);
// Appends `count` bytes of UTF-8, replacing every malformed sequence with U+FFFD.
void AppendValidUtf8(std::string& out, const char* bytes, std::size_t count);
// Appends `count` bytes of UTF-8 as UTF-16, replacing every malformed sequence with U+FFFD.
void AppendUtf8AsUtf16(std::u16string& out, const char* bytes, std::size_t count);

// Strict conversions for texts that must round-trip: false (output unspecified) on the first
// malformed sequence or unpaired surrogate instead of replacing it.
bool Utf8ToUtf16Strict(const char* bytes, std::size_t count, std::u16string& out);
bool Utf16ToUtf8Strict(const char16_t* units, std::size_t count, std::string& out);

// Number of units before the terminator, looking at no more than `limit` units.
std::size_t BoundedLength(const char16_t* text, std::size_t limit);
std::size_t BoundedLength(const char* text, std::size_t limit);

// Number of code points in well-formed UTF-8 (continuation bytes are not counted).
std::size_t CountCodePoints(const std::string& utf8, std::size_t from = 0);

}  // namespace vor::text
