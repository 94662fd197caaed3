// Whether a sample entry can be stored as it is in a phonebook class.
//
// A phone converts what does not fit (types changed, texts cut, parts dropped or moved to the
// next entry); a sample that needed that would show something other than what its text says.
// So the tool refuses such an entry and names the line, and the samples stay consistent with
// the format descriptions of their images.
#pragma once

#include <string>

#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/tools/SampleBook.h"

// True when `item` (built from `entry`) fits the class: an empty position only where the class
// keeps empty positions; the label within the name length; every name field and part of a
// type the description holds, with room in its section for one more and texts within their
// limits, address fields included. False with *problem as "line N: what does not fit".
[[nodiscard]] bool SampleEntryFits(const SSampleEntry& entry, const CPhonebookItem& item,
                                   const CPhonebookParameters& parameters, std::string* problem);
