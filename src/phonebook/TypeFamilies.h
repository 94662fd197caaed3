// Groups of part types that the type mapping treats alike.
//
// A family is an ordered list of types of which one may stand in for another when a class
// lacks the first (a work e-mail kept as a plain e-mail). The classes below pick out types
// that some steps handle apart: e-mail types, the names and the label, and the texts an
// address part is made of.
#pragma once

#include <span>

#include "platform/win/WinTypes.h"

[[nodiscard]] bool IsEmailType(WORD type);
// 0x0201, 0x0202, 0x0214, 0x0215, 0x0216, 0x0226, 0x0264.
[[nodiscard]] bool IsNameOrLabelType(WORD type);
// City, state, zip, country, street, post-office box, extended address (0x0210 and 0x0211
// are not among them).
[[nodiscard]] bool IsAddressFieldType(WORD type);

// The text families (e-mail, web address, organisation, other names), in the order the
// mapping tries them.
[[nodiscard]] std::span<const std::span<const WORD>> TextFamilies();
// The number families (mobile, fax, modem), in that order.
[[nodiscard]] std::span<const std::span<const WORD>> NumberFamilies();
