// The contact level of the conversion from the classic phonebook model.
#include "src/contacts/CContact.h"

#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/ContactTypeMapping.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

void SetEntryText(CEntry* entry, std::u16string_view text) {
  if (entry == nullptr) {
    return;
  }
  if (auto* part = dynamic_cast<CTextEntryPart*>(entry->GetPart())) {
    part->SetText(std::u16string(text));
  }
}

}  // namespace

DWORD CContact::Fill(const CPhonebookItem& item, bool keepModified) {
  Clear();
  m_index = static_cast<INT>(item.GetIndex());
  // One entry per name field and part, and the label: made once, not grown entry by entry.
  const CRawPhonebookItem::NameFields names = item.GetNameFields();
  const std::size_t entries = names.size() + item.GetPartCount() + 1;
  m_entries.reserve(entries);
  m_entryGroups.reserve(entries);

  for (const auto& [type, text] : names) {
    if (PbnFormat(type) != PBN_FORMAT_TEXT) {
      continue;
    }
    CEntry* entry = CreateEntryFromGroup(type);
    SetEntryText(entry != nullptr ? entry : AddEntry(type), text);
  }

  m_extraFlag = item.GetExtraFlag();

  // Every part becomes an entry of its own, so two mobile numbers give two mobile entries.
  for (const auto& part : item.GetParts()) {
    if (PbnFormat(part->GetType()) == PBN_FORMAT_SPECIAL) {
      continue;
    }
    const WORD type = ContactTypeOf(part->GetType());
    CEntry* entry = CreateEntryFromGroup(type);
    if (entry == nullptr) {
      entry = AddEntry(type);
    }
    if (entry != nullptr) {
      // A value the entry cannot take leaves it empty; the other parts still come.
      (void)entry->Fill(*part);
    }
  }

  // The label only where the description has a place for it.
  SetEntryText(CreateEntryFromGroup(PBN_TYPE_LABEL), item.GetLabel());

  SetModified(keepModified && item.IsModified());
  return 0;
}

}  // namespace newapi
