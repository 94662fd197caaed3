#include "src/dialogs/CResolveMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>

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

// The text of a number entry, read in place where the entry holds a number part.
std::u16string_view NumberText(const newapi::CEntry& entry, std::u16string& held) {
  const newapi::CEntryPart* part = entry.GetPart();
  if (part != nullptr) {
    if (typeid(*part) == typeid(newapi::CNumberEntryPart)) {
      return static_cast<const newapi::CNumberEntryPart*>(part)->GetNumber();
    }
    if (const auto* number = dynamic_cast<const newapi::CNumberEntryPart*>(part); number != nullptr) {
      return number->GetNumber();
    }
  }
  held = entry.GetText();
  return held;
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
  // Eight bytes (four units) at a time, each folded in by a multiply, then mixed so that the
  // low bits the table uses depend on all of them (numbers differ mostly in their last digits).
  const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
  std::size_t left = key.size() * sizeof(char16_t);
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
  const auto fold = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  };
  for (; left >= 8; left -= 8, bytes += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    fold(word);
  }
  if (left != 0) {
    std::uint64_t word = 0;
    unsigned shift = 0;
    if (left >= 4) {
      std::uint32_t half = 0;
      std::memcpy(&half, bytes, 4);
      word = half;
      bytes += 4;
      left -= 4;
      shift = 32;
    }
    if (left >= 2) {
      std::uint16_t unit = 0;
      std::memcpy(&unit, bytes, 2);
      word |= static_cast<std::uint64_t>(unit) << shift;
    }
    fold(word);
  }
  hash ^= hash >> 29;
  hash *= 0x94D049BB133111EBull;
  hash ^= hash >> 32;
  return static_cast<std::uint32_t>(hash);
}

std::size_t CResolveMap::Probe(std::u16string_view key, std::uint32_t hash) const {
  const std::size_t mask = m_slots.Size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const CSlot& slot = m_slots[at];
    if (slot.first == kNone || (slot.hash == hash && KeyAt(slot) == key)) {
      return at;
    }
  }
}

void CResolveMap::Reserve(std::size_t keys) {
  const std::size_t wanted = m_keyCount + keys;
  std::size_t size = m_slots.Empty() ? 16 : m_slots.Size();
  while (size < 2 * wanted) {
    size *= 2;
  }
  if (size != m_slots.Size()) {
    Rehash(size);
  }
}

void CResolveMap::Rehash(std::size_t size) {
  // Fresh pages: every slot of the new table reads as unused.
  CPageArray<CSlot> old(std::move(m_slots));  // leaves m_slots empty
  m_slots.Resize(size);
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
  const auto begin = static_cast<std::uint32_t>(m_names.Size());
  m_names.Append(name.data(), name.size());
  return {begin, static_cast<std::uint32_t>(name.size())};
}

void CResolveMap::PrefetchSlot(std::uint32_t hash) const {
  if (!m_slots.Empty()) {
    __builtin_prefetch(&m_slots[hash & (m_slots.Size() - 1)], 1);
  }
}

void CResolveMap::AddLocked(std::u16string_view key, std::uint32_t hash, std::pair<std::uint32_t, std::uint32_t> name,
                            DWORD tag) {
  if (m_values.Empty()) {
    m_values.PushBack(CValue{});  // the stand-in for no entry
  }
  std::size_t at = m_slots.Empty() ? 0 : Probe(key, hash);
  const auto index = static_cast<std::uint32_t>(m_values.Size());
  CValue added;
  added.nameBegin = name.first;
  added.nameLength = name.second;
  added.tag = tag;
  if (!m_slots.Empty() && m_slots[at].first != kNone) {
    std::uint32_t last = m_slots[at].first;
    for (;;) {
      CValue& value = m_values[last];
      if (value.tag == tag) {
        value.nameBegin = name.first;
        value.nameLength = name.second;
        return;
      }
      if (value.next == kNone) {
        break;
      }
      last = value.next;
    }
    // After the equal entries, as the first-added entry answers a lookup for any phone.
    m_values.PushBack(added);
    m_values[last].next = index;
    return;
  }
  if (2 * (m_keyCount + 1) > m_slots.Size()) {
    Reserve(1);
    at = Probe(key, hash);
  }
  CSlot& slot = m_slots[at];
  slot.hash = hash;
  slot.keyBegin = static_cast<std::uint32_t>(m_keys.Size());
  slot.keyLength = static_cast<std::uint32_t>(key.size());
  slot.first = index;
  m_keys.Append(key.data(), key.size());
  m_values.PushBack(added);
  ++m_keyCount;
}

void CResolveMap::Add(const std::u16string& key, std::u16string_view name, DWORD tag) {
  std::lock_guard lock(m_mutex);
  AddLocked(key, AddName(name), tag);
}

void CResolveMap::AddPhonebook(DWORD tag, const newapi::CPhonebook& phonebook) {
  std::lock_guard lock(m_mutex);
  const auto& contacts = phonebook.GetContacts();
  // Room for a number per contact from the start (most have one), so that the table and the
  // pools grow a few times at most: counting the numbers first would walk every contact twice.
  Reserve(contacts.size());
  m_values.Reserve(m_values.Size() + 1 + contacts.size());
  m_keys.Reserve(m_keys.Size() + contacts.size() * 13);  // "+420123456789"
  m_names.Reserve(m_names.Size() + contacts.size() * 12);
  // The table is far larger than the caches and its slots are met at random: each number
  // waits here, its slot asked for, while the next few numbers are read from their contacts,
  // and is added once its slot has arrived. Numbers are still added in the phonebook's order.
  constexpr std::size_t kAhead = 16;
  struct CPending {
    std::u16string_view key;
    std::uint32_t hash = 0;
    std::pair<std::uint32_t, std::uint32_t> name;
  };
  std::array<CPending, kAhead> pending;
  // What a waiting key may point into: the text of a number entry without a number part, the
  // key of a number not written plainly.
  std::array<std::u16string, kAhead> held;
  std::array<std::u16string, kAhead> normalised;
  std::size_t waiting = 0;  // pending[(next - waiting) % kAhead] is the oldest
  std::size_t next = 0;
  for (const auto& [stream, contact] : contacts) {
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
        // One copy of the name for all numbers of a contact.
        m_nameScratch.clear();
        contact->AppendDisplayName(m_nameScratch);
        name = AddName(m_nameScratch);
        named = true;
      }
      if (waiting == kAhead) {
        const CPending& oldest = pending[next];
        AddLocked(oldest.key, oldest.hash, oldest.name, tag);
        --waiting;
      }
      CPending& added = pending[next];
      added.key = KeyOf(NumberText(*entry, held[next]), normalised[next]);
      added.hash = Hash(added.key);
      added.name = name;
      PrefetchSlot(added.hash);
      next = (next + 1) % kAhead;
      ++waiting;
    }
  }
  for (; waiting > 0; --waiting) {
    const CPending& oldest = pending[(next + kAhead - waiting) % kAhead];
    AddLocked(oldest.key, oldest.hash, oldest.name, tag);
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
  if (!key.empty() && !m_slots.Empty()) {
    const CSlot& slot = m_slots[Probe(key, Hash(key))];
    for (std::uint32_t at = slot.first; at != kNone; at = m_values[at].next) {
      const CValue& value = m_values[at];
      visited = true;
      name.assign(m_names.Data() + value.nameBegin, value.nameLength);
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
  return m_values.Empty() ? 0 : m_values.Size() - 1;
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
  entries.reserve(m_values.Size());
  for (const CSlot* slot : keys) {
    for (std::uint32_t at = slot->first; at != kNone; at = m_values[at].next) {
      const CValue& value = m_values[at];
      entries.emplace_back(std::u16string(KeyAt(*slot)),
                           SMapValueType{std::u16string(m_names.Data() + value.nameBegin, value.nameLength), value.tag, {}});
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
