// Types of the classic model that the contact model holds under another type.
#pragma once

#include "platform/win/WinTypes.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

// The classic model keeps accounts as extra records (0xFE06); a contact holds them as
// PBN_TYPE_ACCOUNT. Every other type is its own.
constexpr WORD ContactTypeOf(WORD classicType) {
  return classicType == PBN_TYPE_EXTRA_ACCOUNT ? PBN_TYPE_ACCOUNT : classicType;
}

}  // namespace newapi
