// The entry part that holds a value of a given type, chosen by the type's format.
#pragma once

#include <memory>

#include "src/contacts/CEntryPart.h"

namespace newapi {

// A new empty, unmodified part for a value of `type`: a number or text part without a
// length limit, a date part of the type's format, an address with all seven fields, or one of
// the byte-string kinds. Null for a format that no part holds (PBN_FORMAT_SPECIAL and formats
// outside the vocabulary).
std::unique_ptr<CEntryPart> MakeEntryPart(WORD type);

}  // namespace newapi
