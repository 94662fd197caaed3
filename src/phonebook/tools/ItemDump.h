// A decoded phonebook item as readable lines, for `vorphonebook dump`.
#pragma once

#include <string>

#include "src/phonebook/CRawPhonebookItem.h"

// One line for the stream ("stream 3  index 4  label "Jana Nováková"  182 bytes", with
// "damaged" and "unknown data" when the decoder set those flags), then one indented line per
// name field and per part: the type's vocabulary name, its value, and what else the part
// holds (number type, default mark, address fields, picture details). UTF-8, each line
// ending in '\n'.
std::string DumpItem(const CRawPhonebookItem& item, DWORD streamSize);

// "PBN_TYPE_MOBILE", or the type in hex for a value without a name.
std::string TypeText(WORD type);
