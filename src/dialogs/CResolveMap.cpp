#include "src/dialogs/CResolveMap.h"

#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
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

std::u16string CResolveMap::NormaliseNumber(std::u16string_view number) {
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

void CResolveMap::Add(const std::u16string& key, std::u16string_view name, DWORD tag) {
  std::lock_guard lock(m_mutex);
  auto [first, last] = m_entries.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second.tag == tag) {
      it->second.name.assign(name);
      return;
    }
  }
  // Inserting with the end of the range as hint puts the entry after its equals.
  m_entries.emplace_hint(last, key, SMapValueType{std::u16string(name), tag, {}});
}

void CResolveMap::AddPhonebook(DWORD tag, const newapi::CPhonebook& phonebook) {
  for (const auto& [stream, contact] : phonebook.GetContacts()) {
    if (!contact) {
      continue;
    }
    const std::u16string name = contact->GetDisplayName();
    for (const auto& entry : contact->GetEntries()) {
      if (entry && (entry->GetType() >> 8) == 0x01) {
        Add(NormaliseNumber(entry->GetText()), name, tag);
      }
    }
  }
}

bool CResolveMap::Lookup(const char16_t* text, std::u16string& name, DWORD tag, bool normalise) const {
  if (text == nullptr || text[0] == 0) {
    return false;
  }
  const std::u16string key = NormaliseNumber(text);
  std::lock_guard lock(m_mutex);
  bool visited = false;
  // A text without a number ("John") names no number: it must not meet the entries of
  // phonebook numbers that have none either.
  auto [first, last] = key.empty() ? std::pair{m_entries.end(), m_entries.end()} : m_entries.equal_range(key);
  for (auto it = first; it != last; ++it) {
    visited = true;
    name = it->second.name;
    if (tag == 0 || tag == it->second.tag) {
      return true;
    }
  }
  if (visited && !name.empty()) {
    return true;
  }
  name = normalise ? key : std::u16string(text);
  return false;
}

std::size_t CResolveMap::Size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

std::vector<std::pair<std::u16string, SMapValueType>> CResolveMap::Entries() const {
  std::lock_guard lock(m_mutex);
  return {m_entries.begin(), m_entries.end()};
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
