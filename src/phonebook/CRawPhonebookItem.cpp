/*
 * Keeps the content of one phonebook entry: a label, a set of name fields and an ordered list of
 * parts that the item owns. New parts all reach the list through Append, whether a factory method
 * here made them or AppendPart took them over, and single parts leave through TakePart or
 * ReplacePart. Both directions also look after timestamps, which hold a plain pointer to a number
 * part of the same item. Two kinds of change tracking run side by side: NoteChange takes a new
 * stamp, while the modified flags are set separately.
 */
#include "src/phonebook/CRawPhonebookItem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CAccountPart.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/CTimestampPart.h"
#include "src/phonebook/PhonebookTypes.h"


CRawPhonebookItem::CRawPhonebookItem(DWORD streamId)
    : CClassStream(streamId) {}

// The item part hangs on a raw atomic pointer, so it has to be deleted here; it is null when
// nobody asked for it.
CRawPhonebookItem::~CRawPhonebookItem() { delete m_itemPart.load(std::memory_order_acquire); }

void CRawPhonebookItem::operator delete(CRawPhonebookItem* item, std::destroying_delete_t) noexcept {
  // Read before the destructor runs, because the member is gone afterwards. With a destroying
  // delete the language does not call the destructor itself, and the block is released last
  // because the object lies inside it.
  CItemArena* const home = item->m_home;
  item->~CRawPhonebookItem();
  if (home != nullptr) {
    home->Release();
  } else {
    ::operator delete(static_cast<void*>(item));
  }
}

DWORD CRawPhonebookItem::FreeContent() {
  NoteChange();
  DWORD result = 0;
  for (auto& part : m_parts) {
    // A failing part does not stop the loop, and the last failure wins: results 5, 0, 8 return 8.
    if (const DWORD error = part->Free(); error != 0) {
      TraceLog("*: Item part destroying failed with 0x%08X error...\n", error);
      result = error;
    }
  }
  // The list's memory may lie in the block, which goes below.
  m_parts = PartList();
  m_label.Clear();
  m_names.Clear();
  // Comes after the label and names are cleared, since their texts may lie in the block.
  m_arena.Reset();
  m_extraFlag = false;
  return result;
}

CRawItemPart* CRawPhonebookItem::GetItemPart() const {
  CRawItemPart* part = m_itemPart.load(std::memory_order_acquire);
  if (part != nullptr) {
    return part;
  }
  auto made = std::make_unique<CRawItemPart>(const_cast<CRawPhonebookItem*>(this), PBN_TYPE_EMPTY);
  // When another thread made one meanwhile, that one stays and this one is dropped.
  if (m_itemPart.compare_exchange_strong(part, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    // Ownership passes to the atomic pointer only after the exchange succeeded; until then the
    // unique_ptr deletes the part on every other way out.
    return made.release();
  }
  // The failed exchange has written the other thread's pointer into part, so this is the part that
  // stayed.
  return part;
}

bool CRawPhonebookItem::IsModified() const {
  if (CClassStream::IsModified()) {
    return true;
  }
  return std::any_of(m_parts.begin(), m_parts.end(),
                     [](const auto& part) { return part->IsModified(); });
}

bool CRawPhonebookItem::IsEmpty() const {
  // Index, synchronization identifier and extra flag do not count: an item that holds only those
  // is still empty.
  return m_label.IsEmpty() && m_parts.empty() && m_names.AllEmpty();
}

void CRawPhonebookItem::SetModified(bool modified) {
  for (auto& part : m_parts) {
    part->SetModified(modified);
  }
  // Loads the pointer instead of calling GetItemPart, which would create the part just to set a
  // flag on it.
  if (CRawItemPart* itemPart = m_itemPart.load(std::memory_order_acquire); itemPart != nullptr) {
    itemPart->SetModified(modified);
  }
  CClassStream::SetModified(modified);
}

void CRawPhonebookItem::SetIndex(DWORD index) {
  if (index == m_index) {
    return;
  }
  m_index = index;
  // The base version is called on purpose: the item's own SetModified would mark every part as
  // well.
  CClassStream::SetModified(true);
}

void CRawPhonebookItem::SetLabel(std::u16string_view label) {
  if (label == m_label.View()) {
    return;
  }
  // The stamp comes before the assignment, so if Assign throws, the stamp is new but the modified
  // flag is untouched.
  NoteChange();
  m_label.Assign(label);
  CClassStream::SetModified(true);
}

const std::vector<BYTE>& CRawPhonebookItem::GetSyncId() const {
  static const std::vector<BYTE> kNoSyncId;
  return m_syncId != nullptr ? *m_syncId : kNoSyncId;
}

DWORD CRawPhonebookItem::SetSyncId(const BYTE* data, DWORD size) {
  try {
    if (data == nullptr || size == 0) {
      m_syncId.reset();
    } else if (m_syncId != nullptr) {
      // Reuses the existing vector. The data must not point into that same vector, for instance
      // through GetSyncId, because assign does not allow it.
      m_syncId->assign(data, data + size);
    } else {
      m_syncId = std::make_unique<std::vector<BYTE>>(data, data + size);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

std::u16string_view CRawPhonebookItem::GetNameField(WORD type) const {
  const CItemText* slot = m_names.Find(type);
  return slot != nullptr ? slot->View() : std::u16string_view();
}

CRawPhonebookItem::NameFields CRawPhonebookItem::GetNameFields() const {
  NameFields fields;
  for (const WORD type : CNameFields::kTypes) {
    // Skips types without a slot as well as slots whose text has been emptied.
    if (const CItemText* slot = m_names.Find(type); slot != nullptr && !slot->IsEmpty()) {
      fields.emplace_back(type, slot->View());
    }
  }
  return fields;
}

DWORD CRawPhonebookItem::SetNameField(WORD type, std::u16string_view text) {
  if (!IsNameType(type)) {
    return ERROR_INVALID_PARAMETER;
  }
  // Clearing a field that is not there also ends here, as a missing slot reads as empty text, so
  // no slot is made for it.
  if (text == GetNameField(type)) {
    return 0;
  }
  try {
    // Make can run out of memory, so it goes before the stamp: a failure here leaves the item
    // unchanged.
    CItemText* slot = m_names.Make(type);
    NoteChange();
    slot->Assign(text);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  CClassStream::SetModified(true);
  return 0;
}

void CRawPhonebookItem::BorrowNameField(WORD type, const char16_t* units, std::size_t size) {
  // A wrong type and an equal text both return silently, so the caller cannot tell them from a
  // stored text.
  if (!IsNameType(type) || std::u16string_view(units, size) == GetNameField(type)) {
    return;
  }
  CItemText* slot = m_names.Make(type);
  NoteChange();
  slot->Borrow(units, size);
  CClassStream::SetModified(true);
}

CRawItemPart* CRawPhonebookItem::FindPart(WORD type) const {
  for (const auto& part : m_parts) {
    if (part->GetType() == type) {
      return part.get();
    }
  }
  return nullptr;
}

CRawItemPart* CRawPhonebookItem::Append(std::unique_ptr<CRawItemPart> part) {
  NoteChange();
  try {
    // Entries hold a few parts; growing one by one would allocate three times for four.
    if (m_parts.capacity() == 0) {
      // A list already sized for decoded records has a capacity and skips this.
      m_parts.reserve(4);
    }
    // If growing the list throws, the part has not been moved yet and is deleted with the
    // parameter; the caller gets only null.
    m_parts.push_back(std::move(part));
    return m_parts.back().get();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD CRawPhonebookItem::AddText(WORD type, std::u16string_view text) {
  if (IsNameType(type)) {
    // A second text of a name type replaces the first, whereas other types can repeat in the list.
    // The type is known to be valid here, so 87 cannot come back.
    return SetNameField(type, text);
  }
  return AppendNew<CTextPart>(type, text) == nullptr ? ERROR_NOT_ENOUGH_MEMORY : 0;
}

CNumberPart* CRawPhonebookItem::AddNumberPart(WORD type, std::u16string_view text, BYTE numberType) {
  try {
    return AppendNew<CNumberPart>(type, CNumberPart::Normalize(text), numberType);
  } catch (const std::bad_alloc&) {  // the normalised copy of the text
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

CFileTimePart* CRawPhonebookItem::AddFileTimePart(WORD type, ULONGLONG fileTime) {
  return AppendNew<CFileTimePart>(type, fileTime);
}

CTimestampPart* CRawPhonebookItem::AddTimestampPart(WORD type, const CNumberPart* number, DWORD time) {
  if (number != nullptr && number->GetOwner() != this) {
    // A number of another item is dropped, not refused: the timestamp is still added, but unbound.
    number = nullptr;
  }
  return AppendNew<CTimestampPart>(type, number, time);
}

CAddressPart* CRawPhonebookItem::AddAddressPart(WORD type) {
  return AppendNew<CAddressPart>(type);
}

CPicturePart* CRawPhonebookItem::AddPicturePart(WORD type) {
  return AppendNew<CPicturePart>(type);
}

DWORD CRawPhonebookItem::AddBLOBPart(WORD type, const BYTE* data, DWORD size) {
  if (type == PBN_TYPE_SYNCUNIQUEID) {
    return SetSyncId(data, size);
  }
  std::unique_ptr<CBLOBPart> part;
  try {
    part = std::make_unique<CBLOBPart>(this, type);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The data is set before the part joins the list, so a failure leaves the list as it was.
  if (const DWORD error = part->SetData(data, size); error != 0) {
    return error;
  }
  return Append(std::move(part)) == nullptr ? ERROR_NOT_ENOUGH_MEMORY : 0;
}

CAccountPart* CRawPhonebookItem::AddAccountPart(std::u16string_view text1, std::u16string_view text2,
                                                std::u16string_view text3, std::u16string_view text4,
                                                bool flag) {
  return AppendNew<CAccountPart>(text1, text2, text3, text4, flag);
}

void CRawPhonebookItem::UnbindTimestampsOf(const CRawItemPart* number) {
  for (auto& part : m_parts) {
    if (part->GetFormat() != PBN_FORMAT_DATETIME) {
      continue;
    }
    auto* timestamp = dynamic_cast<CTimestampPart*>(part.get());
    if (timestamp != nullptr && timestamp->GetNumberPart() == number) {
      timestamp->Unbind();
    }
  }
}

CRawItemPart* CRawPhonebookItem::AppendPart(std::unique_ptr<CRawItemPart> part) {
  if (part == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A binding survives a move only in the right order. Take the timestamp, then its number, append
  // the number, then the timestamp: the number's owner is already this item and the binding stays.
  // Append the timestamp first and it is unbound here.
  if (auto* timestamp = dynamic_cast<CTimestampPart*>(part.get());
      timestamp != nullptr && timestamp->GetNumberPart() != nullptr &&
      timestamp->GetNumberPart()->GetOwner() != this) {
    timestamp->Unbind();
  }
  part->SetOwner(this);
  return Append(std::move(part));
}

std::unique_ptr<CRawItemPart> CRawPhonebookItem::TakePart(const CRawItemPart* part) {
  const auto found = std::find_if(m_parts.begin(), m_parts.end(),
                                  [part](const auto& held) { return held.get() == part; });
  if (found == m_parts.end()) {
    return nullptr;
  }
  // Moved out before the erase, which would otherwise delete the part. Its owner pointer still
  // names this item until AppendPart or ReplacePart sets another.
  std::unique_ptr<CRawItemPart> taken = std::move(*found);
  NoteChange();
  m_parts.erase(found);
  UnbindTimestampsOf(taken.get());
  return taken;
}

std::unique_ptr<CRawItemPart> CRawPhonebookItem::ReplacePart(
    const CRawItemPart* part, std::unique_ptr<CRawItemPart> replacement) {
  const auto found = std::find_if(m_parts.begin(), m_parts.end(),
                                  [part](const auto& held) { return held.get() == part; });
  if (found == m_parts.end() || replacement == nullptr) {
    return nullptr;
  }
  NoteChange();
  if (auto* timestamp = dynamic_cast<CTimestampPart*>(replacement.get());
      timestamp != nullptr && timestamp->GetNumberPart() != nullptr &&
      timestamp->GetNumberPart()->GetOwner() != this) {
    timestamp->Unbind();
  }
  replacement->SetOwner(this);
  std::unique_ptr<CRawItemPart> old = std::move(*found);
  *found = std::move(replacement);
  // Runs with the replacement already in the list, so a timestamp that replaces the very number it
  // was bound to is unbound too.
  UnbindTimestampsOf(old.get());
  return old;
}

DWORD CRawPhonebookItem::RemovePart(const CRawItemPart* part) {
  std::unique_ptr<CRawItemPart> taken = TakePart(part);
  if (taken == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  // The part has already left the list, so it is deleted on return even when Free reports an
  // error.
  return taken->Free();
}

bool CRawPhonebookItem::IsDefaultPart(const CRawItemPart& part) const {
  // With a text, number A and a marked number B, mode 0 picks A and mode 1 picks B. In a mode
  // other than 0 the mark alone decides, even for a part that is not a number.
  if (m_defaultNumberMode != 0) {
    return part.GetDefaultMark();
  }
  if (part.GetFormat() != PBN_FORMAT_NUMBER) {
    return false;
  }
  for (const auto& held : m_parts) {
    if (held->GetFormat() == PBN_FORMAT_NUMBER) {
      return held.get() == &part;
    }
  }
  return false;
}

CNumberPart* CRawPhonebookItem::GetDefaultNumber() const {
  for (const auto& part : m_parts) {
    if (part->GetFormat() == PBN_FORMAT_NUMBER && IsDefaultPart(*part)) {
      // A part retyped into the number format by hand need not be a number part.
      return dynamic_cast<CNumberPart*>(part.get());
    }
  }
  return nullptr;
}

std::u16string CRawPhonebookItem::GetDisplayName() const {
  if (!m_label.IsEmpty()) {
    return std::u16string(m_label.View());
  }
  const std::u16string_view first = GetNameField(PBN_TYPE_FIRST_NAME);
  const std::u16string_view last = GetNameField(PBN_TYPE_LAST_NAME);
  if (!first.empty() && !last.empty()) {
    std::u16string name;
    // The 2 is for the comma and space: a last name of 5 units and a first name of 4 need 11.
    name.reserve(last.size() + 2 + first.size());
    name.append(last).append(u", ").append(first);
    return name;
  }
  if (!last.empty()) {
    return std::u16string(last);
  }
  if (!first.empty()) {
    return std::u16string(first);
  }
  if (const CRawItemPart* company = FindPart(PBN_TYPE_COMPANY); company != nullptr) {
    return company->GetValue();
  }
  return std::u16string();
}
