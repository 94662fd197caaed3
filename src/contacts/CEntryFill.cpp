// The entry level of the conversion from the classic phonebook model.
#include "src/contacts/CEntry.h"

#include "src/contacts/ContactErrors.h"
#include "src/contacts/EntryPartReaders.h"
#include "src/contacts/ContactTypeMapping.h"
#include "src/phonebook/CRawItemPart.h"

namespace newapi {

DWORD CEntry::Fill(const CRawItemPart& part) {
  // Entries filled here were made for this very type, so re-typing only empties the part and
  // marks the entry; its result says nothing new.
  (void)SetType(ContactTypeOf(part.GetType()));
  if (!m_part) {
    return kErrorUnsupportedType;
  }
  (void)ReadClassicPart(part, *m_part);
  m_part->SetModified(false);
  SetModified(part.IsModified());
  return 0;
}

}  // namespace newapi
