#include "src/dialogs/CResolveMap.h"

#include <algorithm>


#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPhonebook.h"
#include "src/core/Log.h"
#include "src/device/CStreamCounter.h"
#include "src/device/CVorDataSource.h"
#include "src/device/ClassName.h"
#include "src/device/SourceKind.h"
#include "src/device/SourceTests.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "suite/support/DialNumber.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace {

// "+" at most in front, then only digits, "*" and "#", at least one of them: the number such a
// text dials is the text itself, and so is its key.
bool IsPlainNumber(std::u16string_view text) {
  std::size_t at = !text.empty() && text[0] == u'+' ? 1 : 0;
  if (at == text.size()) {
    return false;
  }
  for (; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (!((unit >= u'0' && unit <= u'9') || unit == u'*' || unit == u'#')) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::u16string CResolveMap::NormaliseNumber(std::u16string_view number) {
  if (IsPlainNumber(number)) {
    return std::u16string(number);
  }
  // The same number the dial dialog would dial from the text, so a caller is found however
  // the number was written in the phonebook or in the combo box.
  std::u16string key = vor::text::CleanDialNumber(number);
  for (char16_t& unit : key) {
    if (unit == u'P' || unit == u'W') {
      unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    }
  }
  return key;
}

std::u16string_view CResolveMap::KeyOf(std::u16string_view text, std::u16string& scratch) {
  if (IsPlainNumber(text)) {
    return text;
  }
  scratch = NormaliseNumber(text);
  return scratch;
}

std::uint32_t CResolveMap::Hash(std::u16string_view key) {
  // FNV-1a over the units, then mixed so that the low bits the table uses depend on all of
  // them (numbers differ mostly in their last digits).
  std::uint32_t hash = 2166136261u;
  for (const char16_t unit : key) {
    hash = (hash ^ unit) * 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}

std::size_t CResolveMap::Probe(std::u16string_view key, std::uint32_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const CSlot& slot = m_slots[at];
    if (slot.first == kNone || (slot.hash == hash && KeyAt(slot) == key)) {
      return at;
    }
  }
}

void CResolveMap::Reserve(std::size_t keys) {
  const std::size_t wanted = m_keyCount + keys;
  std::size_t size = m_slots.empty() ? 16 : m_slots.size();
  while (size < 2 * wanted) {
    size *= 2;
  }
  if (size == m_slots.size()) {
    return;
  }
  std::vector<CSlot> old(size);
  old.swap(m_slots);
  const std::size_t mask = size - 1;
  for (const CSlot& slot : old) {
    if (slot.first == kNone) {
      continue;
    }
    std::size_t at = slot.hash & mask;
    while (m_slots[at].first != kNone) {
      at = (at + 1) & mask;
    }
    m_slots[at] = slot;
  }
}

std::pair<std::uint32_t, std::uint32_t> CResolveMap::AddName(std::u16string_view name) {
  const auto begin = static_cast<std::uint32_t>(m_names.size());
  m_names.append(name);
  return {begin, static_cast<std::uint32_t>(name.size())};
}

void CResolveMap::AddLocked(std::u16string_view key, std::pair<std::uint32_t, std::uint32_t> name, DWORD tag) {
  Reserve(1);
  const std::uint32_t hash = Hash(key);
  CSlot& slot = m_slots[Probe(key, hash)];
  if (slot.first != kNone) {
    for (std::uint32_t at = slot.first; at != kNone; at = m_values[at].next) {
      CValue& value = m_values[at];
      if (value.tag == tag) {
        value.nameBegin = name.first;
        value.nameLength = name.second;
        return;
      }
    }
  }
  CValue value;
  value.nameBegin = name.first;
  value.nameLength = name.second;
  value.tag = tag;
  const auto index = static_cast<std::uint32_t>(m_values.size());
  m_values.push_back(value);
  if (slot.first == kNone) {
    slot.hash = hash;
    slot.keyBegin = static_cast<std::uint32_t>(m_keys.size());
    slot.keyLength = static_cast<std::uint32_t>(key.size());
    m_keys.append(key);
    slot.first = index;
    ++m_keyCount;
  } else {
    m_values[slot.last].next = index;
  }
  // After the equal entries, as the first-added entry answers a lookup for any phone.
  slot.last = index;
}

void CResolveMap::Add(const std::u16string& key, std::u16string_view name, DWORD tag) {
  std::lock_guard lock(m_mutex);
  AddLocked(key, AddName(name), tag);
}

void CResolveMap::AddPhonebook(DWORD tag, const newapi::CPhonebook& phonebook) {
  std::lock_guard lock(m_mutex);
  // Sized once for every number, so the table does not grow step by step.
  std::size_t numbers = 0;
  for (const auto& [stream, contact] : phonebook.GetContacts()) {
    if (contact) {
      numbers += contact->GetEntries().size();
    }
  }
  Reserve(numbers);
  m_values.reserve(m_values.size() + numbers);
  // Room for numbers of the usual length ("+420123456789"); longer ones simply grow it.
  m_keys.reserve(m_keys.size() + numbers * 13);
  std::u16string scratch;
  for (const auto& [stream, contact] : phonebook.GetContacts()) {
    if (!contact) {
      continue;
    }
    bool named = false;
    std::pair<std::uint32_t, std::uint32_t> name;
    for (const auto& entry : contact->GetEntries()) {
      if (!entry || (entry->GetType() >> 8) != 0x01) {
        continue;
      }
      if (!named) {
        name = AddName(contact->GetDisplayName());
        named = true;
      }
      if (const auto* number = dynamic_cast<const newapi::CNumberEntryPart*>(entry->GetPart()); number != nullptr) {
        AddLocked(KeyOf(number->GetNumber(), scratch), name, tag);
      } else {
        const std::u16string text = entry->GetText();
        AddLocked(KeyOf(text, scratch), name, tag);
      }
    }
  }
}

bool CResolveMap::Lookup(const char16_t* text, std::u16string& name, DWORD tag, bool normalise) const {
  if (text == nullptr || text[0] == 0) {
    return false;
  }
  const std::u16string_view written(text);
  std::u16string scratch;
  const std::u16string_view key = KeyOf(written, scratch);
  std::lock_guard lock(m_mutex);
  bool visited = false;
  // A text without a number ("John") names no number: it must not meet the entries of
  // phonebook numbers that have none either.
  if (!key.empty() && !m_slots.empty()) {
    const CSlot& slot = m_slots[Probe(key, Hash(key))];
    for (std::uint32_t at = slot.first; at != kNone; at = m_values[at].next) {
      const CValue& value = m_values[at];
      visited = true;
      name.assign(m_names, value.nameBegin, value.nameLength);
      if (tag == 0 || tag == value.tag) {
        return true;
      }
    }
  }
  if (visited && !name.empty()) {
    return true;
  }
  name = normalise ? std::u16string(key) : std::u16string(written);
  return false;
}

std::size_t CResolveMap::Size() const {
  std::lock_guard lock(m_mutex);
  return m_values.size();
}

std::vector<std::pair<std::u16string, SMapValueType>> CResolveMap::Entries() const {
  std::lock_guard lock(m_mutex);
  std::vector<const CSlot*> keys;
  keys.reserve(m_keyCount);
  for (const CSlot& slot : m_slots) {
    if (slot.first != kNone) {
      keys.push_back(&slot);
    }
  }
  std::sort(keys.begin(), keys.end(), [this](const CSlot* a, const CSlot* b) { return KeyAt(*a) < KeyAt(*b); });
  std::vector<std::pair<std::u16string, SMapValueType>> entries;
  entries.reserve(m_values.size());
  for (const CSlot* slot : keys) {
    for (std::uint32_t at = slot->first; at != kNone; at = m_values[at].next) {
      const CValue& value = m_values[at];
      entries.emplace_back(std::u16string(KeyAt(*slot)),
                           SMapValueType{m_names.substr(value.nameBegin, value.nameLength), value.tag, {}});
    }
  }
  return entries;
}

DWORD CResolveMap::ResolveSource(DWORD tag, HSOURCE source, DWORD cacheMode, DWORD flags) {
  // Borrowed only to reach the cache library's object: the handle stays the caller's.
  CVorDataSource borrowed(source);
  const CSource* object = borrowed.GetSourceObject();
  (void)borrowed.Detach();
  std::vector<DWORD> classes;
  DWORD result = object != nullptr ? object->GetClasses(CAPABILITY_PHONEBOOK, classes) : ERROR_INVALID_HANDLE;
  if (result != 0) {
    ErrorLog("Unable to obtain phonebook classes, error 0x%08X", result);
    return result;
  }
  for (const DWORD classId : classes) {
    if (classId != SRCCLASS_PHONEBOOKME && classId != SRCCLASS_PHONEBOOKSIM) {
      continue;
    }
    const std::string className = GetClassName(classId);
    if (const DWORD code = vorSelectClass(source, CAPABILITY_PHONEBOOK, classId); code != 0) {
      ErrorLog("Unable to select %s, error 0x%08X", className.c_str(), code);
      result = code;
      continue;
    }
    (void)vorCacheControl(source, CAPABILITY_PHONEBOOK, cacheMode);
    ::CPhonebook classic;
    if (const DWORD code = classic.ReadClass(source, classId, nullptr); code != 0) {
      ErrorLog("Unable to read %s, error 0x%08X", className.c_str(), code);
      result = code;
    }
    CPhonebookParameters parameters;
    if (parameters.ReadParameters(source, classId, 0) == 0) {
      CStreamCounter counter(CAPABILITY_PHONEBOOK);
      (void)counter.ReadStreamCount(source, classId);
      classic.SetIndexBase(parameters.GetItemBase());
      DWORD applied = 0;
      (void)classic.ApplyParameters(parameters, counter, applied, false);
    }
    newapi::CPhonebook contacts(0);
    if (contacts.Build(classic, false) == 0) {
      AddPhonebook(tag, contacts);
    }
    if (result == VOR_E_CANCELLED) {
      break;
    }
  }
  (void)flags;  // numbers are all this map keeps
  return result;
}

DWORD CResolveMap::ResolveAll(DWORD cacheMode, DWORD flags) {
  std::vector<DWORD> ids;
  if (const DWORD code = CVorDataSource::EnumSources(ids, 0xFFFFFFFF); code != 0) {
    ErrorLog("Cannot enumerate data sources, error 0x%08X", code);
    return code;
  }
  DWORD result = 0;
  // Kind 2 first, so that their entries come before the others' entries for the same number.
  for (const bool firstPass : {true, false}) {
    for (const DWORD id : ids) {
      CVorDataSource source;
      if (const DWORD code = source.Open(id); code != 0) {
        if (firstPass) result = code;  // remembered once, not once per pass
        continue;
      }
      if (!HasCapability(source, CAPABILITY_PHONEBOOK) || (GetSourceKind(source) == SOURCE_KIND_BACKUP) != firstPass) {
        continue;
      }
      const CSource* object = source.GetSourceObject();
      DWORD tag = object != nullptr ? object->GetNumber() : 0;
      if (firstPass) {
        CVorDataSource parent(comOpenParentSource(source.GetHandle()));
        if (const CSource* parentObject = parent.GetSourceObject(); parentObject != nullptr) {
          tag = parentObject->GetNumber();
        }
      }
      if (const DWORD code = ResolveSource(tag, source.GetHandle(), cacheMode, flags); code != 0) {
        ErrorLog("Unable to process %u data source, error 0x%08X", id, code);
        result = code;
      }
    }
  }
  return result;
}
