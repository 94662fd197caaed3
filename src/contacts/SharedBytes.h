// The byte strings of the BLOB entry parts: immutable once made and shared between every part
// that was copied or cloned from the same value. A change of a part's value installs another
// string, so a buffer that other parts hold is never altered in place.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"

namespace newapi {

using CByteString = std::vector<BYTE>;
using CSharedBytes = std::shared_ptr<const CByteString>;

// The empty string every BLOB part starts with. One instance serves all parts: nobody can
// change it, so sharing it cannot be told apart from a fresh one per part, and a phonebook of
// many contacts does not pay an allocation per picture, audio or hint entry.
const CSharedBytes& EmptyBytes();

// A new shared string holding a copy of `size` bytes at `data` (the empty string for none).
CSharedBytes MakeBytes(const BYTE* data, std::size_t size);
CSharedBytes MakeBytes(CByteString bytes);

}  // namespace newapi
