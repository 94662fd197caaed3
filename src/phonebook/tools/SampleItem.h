// From a sample entry to the bytes of its phonebook stream, through the module's own item.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/tools/SampleBook.h"

// Numbers written with a leading + are in the international form: the phone keeps the + in
// the text and says so in the number type.
inline constexpr BYTE kInternationalNumberType = 0x91;

// Fills an item that holds nothing yet with the entry's label, name fields and parts, in the
// entry's order; a number marked `default` carries the default mark. The index is the
// caller's business. 0, 8 when memory runs out.
[[nodiscard]] DWORD BuildSampleItem(const SSampleEntry& entry, CPhonebookItem& item);

// The item's stream: what its CreateStream writes, with a default-mark record (0xFE04 of
// length 0) in front of every part that carries the mark. The item encoder never writes
// marks (a phone that keeps them sets them itself), yet a phone that has default numbers
// delivers them so, and the samples stand for such a phone. 0, or the encoder's code.
[[nodiscard]] DWORD EncodeWithDefaultMarks(const CRawPhonebookItem& item, std::vector<BYTE>& bytes);
