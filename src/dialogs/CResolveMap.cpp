#include "src/dialogs/CResolveMap.h"

#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CPhonebook.h"

std::u16string CResolveMap::NormaliseNumber(std::u16string_view number) {
  std::u16string key;
  key.reserve(number.size());
  for (const char16_t unit : number) {
    if ((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'*' || unit == u'#') {
      key += unit;
    } else if (unit == u'p' || unit == u'P') {
      key += u'p';
    } else if (unit == u'w' || unit == u'W') {
      key += u'w';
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
  const std::u16string key(text);
  std::lock_guard lock(m_mutex);
  bool visited = false;
  auto [first, last] = m_entries.equal_range(key);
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
  name = normalise ? NormaliseNumber(key) : key;
  return false;
}

std::size_t CResolveMap::Size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}
