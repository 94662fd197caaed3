// Text of phone images: stored as UTF-8, handed to callers as UTF-16. Malformed input
// becomes U+FFFD rather than failing (images are outside input).
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

std::u16string ImageTextToWide(const std::string& utf8);
std::string WideToImageText(const std::u16string& text);
// A terminated wide text read with a bound of `limit` units (no unit past the bound is read).
std::u16string BoundedWide(LPCWSTR text, std::size_t limit = 32768);
