/*
 * Looks up a class name in the device library, falling back to the phonebook class.
 */
#include "src/contacts/ClassDisplayText.h"

#include "platform/win/TextConv.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace newapi {
namespace {

constexpr DWORD kTextCapacity = 260;

bool ClassText(DWORD classId, std::u16string& text) {
  WCHAR buffer[kTextCapacity] = {};
  if (vorGetItemTextW(VOR_ITEM_CLASS_NAME, classId, buffer, kTextCapacity) != 0) {
    return false;
  }
  // Ends the text inside the buffer even if the call filled it completely.
  buffer[kTextCapacity - 1] = 0;
  text = WStr(buffer);
  return true;
}

}  // namespace

std::u16string GetClassDisplayText(DWORD classId) {
  std::u16string text;
  // A failed lookup leaves text untouched, so it is still empty for the second.
  if (ClassText(classId, text) || ClassText(SRCCLASS_PHONEBOOKME, text)) {
    return text;
  }
  return {};
}

}  // namespace newapi
