/*
 * Chooses the part class by the format of the type alone, so types that share a format get the
 * same kind of part.
 */
#include "src/contacts/EntryPartFactory.h"

#include "src/contacts/CAccountEntryPart.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CAudioEntryPart.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CExtraEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPictureEntryPart.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/CUnknownEntryPart.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

std::unique_ptr<CEntryPart> MakeEntryPart(WORD type) {
  const WORD format = PbnFormat(type);
  switch (format) {
    case PBN_FORMAT_NUMBER:
      // A limit of 0 means none, so texts read into this part are not cut; the text part below is
      // made the same way.
      return std::make_unique<CNumberEntryPart>(0);
    case PBN_FORMAT_TEXT:
      return std::make_unique<CTextEntryPart>(0);
    case PBN_FORMAT_DATETIME:
    case PBN_FORMAT_DATETIMEEX:
      // One class serves both date formats, so the part has to be told which one it stands for.
      return std::make_unique<CDatetimeEntryPart>(format);
    case PBN_FORMAT_ADDRESS:
      return std::make_unique<CAddressEntryPart>();
    case PBN_FORMAT_PICTURE:
      return std::make_unique<CPictureEntryPart>();
    case PBN_FORMAT_AUDIO:
      return std::make_unique<CAudioEntryPart>();
    case PBN_FORMAT_ACCOUNT:
      return std::make_unique<CAccountEntryPart>();
    case PBN_FORMAT_EXTRA:
      return std::make_unique<CExtraEntryPart>();
    case PBN_FORMAT_UNKNOWN:
      return std::make_unique<CUnknownEntryPart>();
    default:
      // Callers must check for null before using the part, as BuildPrototypes does.
      return nullptr;
  }
}

}  // namespace newapi
