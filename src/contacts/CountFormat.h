// Filling progress texts with numbers without handing outside text to printf.
//
// A progress format is built from texts that come from outside (a phone's label, a class
// name) followed by " (%d/%d)". Used as a printf format, a '%' in such a label would be read
// as a conversion and take arguments that are not there. Here the format is scanned by hand:
// only the numeric conversions and "%%" mean anything, and every other '%' stays as it
// stands; the texts are escaped with EscapePercent before the numeric part is appended.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace newapi {

// "%d", "%i" and "%u" take the next value (0 when none is left; %u shows it unsigned, as a
// 32-bit value), "%%" gives "%", and every other sequence is kept literally.
std::u16string FormatCounts(std::u16string_view format, std::initializer_list<long long> values);

// Every '%' doubled, so that FormatCounts shows the text as it is.
std::u16string EscapePercent(std::u16string_view text);

}  // namespace newapi
