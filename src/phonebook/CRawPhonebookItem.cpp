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

namespace {

const std::u16string kNoText;

}  // namespace

CRawPhonebookItem::CRawPhonebookItem(DWORD streamId)
    : CClassStream(streamId), m_itemPart(this, PBN_TYPE_EMPTY) {}

CRawPhonebookItem::~CRawPhonebookItem() = default;

DWORD CRawPhonebookItem::FreeContent() {
  DWORD result = 0;
  for (auto& part : m_parts) {
    if (const DWORD error = part->Free(); error != 0) {
      TraceLog("*: Item part destroying failed with 0x%08X error...\n", error);
      result = error;
    }
  }
  m_parts.clear();
  m_label.clear();
  m_names.clear();
  m_extraFlag = false;
  return result;
}

bool CRawPhonebookItem::IsModified() const {
  if (CClassStream::IsModified()) {
    return true;
  }
  return std::any_of(m_parts.begin(), m_parts.end(),
                     [](const auto& part) { return part->IsModified(); });
}

bool CRawPhonebookItem::IsEmpty() const {
  return m_label.empty() && m_names.empty() && m_parts.empty();
}

void CRawPhonebookItem::SetModified(bool modified) {
  for (auto& part : m_parts) {
    part->SetModified(modified);
  }
  m_itemPart.SetModified(modified);
  CClassStream::SetModified(modified);
}

void CRawPhonebookItem::SetIndex(DWORD index) {
  if (index == m_index) {
    return;
  }
  m_index = index;
  CClassStream::SetModified(true);
}

void CRawPhonebookItem::SetLabel(std::u16string_view label) {
  if (label == m_label) {
    return;
  }
  m_label.assign(label);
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

bool CRawPhonebookItem::IsNameType(WORD type) {
  switch (type) {
    case PBN_TYPE_FIRST_NAME:
    case PBN_TYPE_LAST_NAME:
    case PBN_TYPE_MIDDLE_NAME:
    case PBN_TYPE_NAME_PREFIX:
    case PBN_TYPE_NAME_SUFFIX:
      return true;
    default:
      return false;
  }
}

const std::u16string& CRawPhonebookItem::GetNameField(WORD type) const {
  for (const auto& [fieldType, text] : m_names) {
    if (fieldType == type) {
      return text;
    }
  }
  return kNoText;
}

DWORD CRawPhonebookItem::SetNameField(WORD type, std::u16string_view text) {
  if (!IsNameType(type)) {
    return ERROR_INVALID_PARAMETER;
  }
  auto found = std::lower_bound(m_names.begin(), m_names.end(), type,
                                [](const auto& field, WORD t) { return field.first < t; });
  const bool exists = found != m_names.end() && found->first == type;
  if (exists ? found->second == text : text.empty()) {
    return 0;
  }
  try {
    if (text.empty()) {
      m_names.erase(found);
    } else if (exists) {
      found->second.assign(text);
    } else {
      InsertNameField(found, type, std::u16string(text));
    }
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  CClassStream::SetModified(true);
  return 0;
}

DWORD CRawPhonebookItem::TakeNameField(WORD type, std::u16string&& text) {
  auto found = std::lower_bound(m_names.begin(), m_names.end(), type,
                                [](const auto& field, WORD t) { return field.first < t; });
  const bool exists = found != m_names.end() && found->first == type;
  if (exists ? found->second == text : text.empty()) {
    return 0;
  }
  try {
    if (text.empty()) {
      m_names.erase(found);
    } else if (exists) {
      found->second = std::move(text);
    } else {
      InsertNameField(found, type, std::move(text));
    }
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  CClassStream::SetModified(true);
  return 0;
}

void CRawPhonebookItem::InsertNameField(NameFields::iterator where, WORD type, std::u16string&& text) {
  // Most entries have a first and a last name: room for both at once.
  if (m_names.capacity() == 0) {
    const auto offset = where - m_names.begin();
    m_names.reserve(2);
    where = m_names.begin() + offset;
  }
  m_names.emplace(where, type, std::move(text));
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
  try {
    // Entries hold a few parts; growing one by one would allocate three times for four.
    if (m_parts.capacity() == 0) {
      m_parts.reserve(4);
    }
    m_parts.push_back(std::move(part));
    return m_parts.back().get();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD CRawPhonebookItem::AddText(WORD type, std::u16string_view text) {
  if (IsNameType(type)) {
    return SetNameField(type, text);
  }
  try {
    if (Append(std::make_unique<CTextPart>(this, type, text)) == nullptr) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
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
  std::unique_ptr<CRawItemPart> taken = std::move(*found);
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
  if (auto* timestamp = dynamic_cast<CTimestampPart*>(replacement.get());
      timestamp != nullptr && timestamp->GetNumberPart() != nullptr &&
      timestamp->GetNumberPart()->GetOwner() != this) {
    timestamp->Unbind();
  }
  replacement->SetOwner(this);
  std::unique_ptr<CRawItemPart> old = std::move(*found);
  *found = std::move(replacement);
  UnbindTimestampsOf(old.get());
  return old;
}

DWORD CRawPhonebookItem::RemovePart(const CRawItemPart* part) {
  std::unique_ptr<CRawItemPart> taken = TakePart(part);
  if (taken == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  return taken->Free();
}

bool CRawPhonebookItem::IsDefaultPart(const CRawItemPart& part) const {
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
  if (!m_label.empty()) {
    return m_label;
  }
  const std::u16string& first = GetNameField(PBN_TYPE_FIRST_NAME);
  const std::u16string& last = GetNameField(PBN_TYPE_LAST_NAME);
  if (!first.empty() && !last.empty()) {
    return last + u", " + first;
  }
  if (!last.empty()) {
    return last;
  }
  if (!first.empty()) {
    return first;
  }
  if (const CRawItemPart* company = FindPart(PBN_TYPE_COMPANY); company != nullptr) {
    return company->GetValue();
  }
  return std::u16string();
}
