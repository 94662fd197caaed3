// The number-to-name map of the dial dialog: which contact a phone number belongs to, per
// phone. Several phones may hold the same number, so a number may have several entries, one
// per source tag (the number of the physical phone the entry came from), kept in the order
// they were first added. Every operation takes the map's lock: the resolve thread fills the map
// while the GUI thread looks numbers up.
//
// A phone's phonebooks give hundreds of thousands of numbers, and a lookup comes with every
// call, so the map is one open-addressing table over keys and names laid out in two pools: a
// key costs no heap block of its own, and a lookup of a number written plainly neither
// allocates nor walks a tree.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/core/CPageArray.h"
#include "suite/vormina/VorminaApi.h"

namespace newapi {
class CPhonebook;
}

struct SMapValueType {
  std::u16string name;
  DWORD tag = 0;
  std::string narrow;  // not used by the dial dialog; stays empty
};

class CResolveMap {
public:
  // The key of a number: the number the text dials (vor::text::CleanDialNumber) with its pause
  // letters lowered ("+420 (777) 12-P3" gives "+42077712p3", "Jana (+421 900)" "+421900").
  static std::u16string NormaliseNumber(std::u16string_view number);

  // Stores the name for the (already normalised) key and tag: an entry with the same key and
  // tag gets the new name, otherwise a new entry follows those with the same key.
  void Add(const std::u16string& key, std::u16string_view name, DWORD tag);
  // Adds every number entry (part type 0x01xx) of every contact, in the phonebook's order,
  // under the contact's display name.
  void AddPhonebook(DWORD tag, const newapi::CPhonebook& phonebook);

  // Looks the text's key up (a number written with separators finds the same entries). Each entry with that key, in map order, copies its name out;
  // a tag of 0 or the entry's tag makes the lookup succeed, and so does a last copied name that
  // is not empty. Not found: an absent or empty text leaves `name` alone, any other text puts
  // itself there (normalised when `normalise` is set).
  [[nodiscard]] bool Lookup(const char16_t* text, std::u16string& name, DWORD tag, bool normalise) const;

  [[nodiscard]] std::size_t Size() const;
  // A copy of every entry in map order.
  [[nodiscard]] std::vector<std::pair<std::u16string, SMapValueType>> Entries() const;

  // Fills the map from the phone and SIM phonebooks of every source with phonebooks: first the
  // sources of kind 2 (tagged with their parent's number when they have one), then the others,
  // each opened and closed in turn. A source or class that fails is logged and skipped; the
  // last failure is returned (0 when none). Runs on the resolve thread with its own handles.
  [[nodiscard]] DWORD ResolveAll(DWORD cacheMode, DWORD flags);
  // Adds the phone and SIM phonebook classes of one opened source, in the source's class order.
  [[nodiscard]] DWORD ResolveSource(DWORD tag, HSOURCE source, DWORD cacheMode, DWORD flags);

private:
  // Entries are counted from 1, so that zero bytes (fresh pages) mean "no entry" and "unused
  // slot"; m_values[0] stands for no entry.
  static constexpr std::uint32_t kNone = 0;
  // One entry: its name in m_names, its tag, the next entry of the same key.
  struct CValue {
    std::uint32_t nameBegin = 0;
    std::uint32_t nameLength = 0;
    DWORD tag = 0;
    std::uint32_t next = kNone;
  };
  // One key: its units in m_keys and its first entry; an unused slot has none. Sixteen bytes,
  // so four share a cache line and a probe rarely leaves the line it starts in.
  struct CSlot {
    std::uint32_t hash = 0;
    std::uint32_t keyBegin = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t first = kNone;
  };

  // The key of a text: the text itself when it is written as a plain number already (the
  // usual case, and no copy), else NormaliseNumber's key in `scratch`.
  [[nodiscard]] static std::u16string_view KeyOf(std::u16string_view text, std::u16string& scratch);
  [[nodiscard]] static std::uint32_t Hash(std::u16string_view key);
  [[nodiscard]] std::u16string_view KeyAt(const CSlot& slot) const {
    return std::u16string_view(m_keys.Data() + slot.keyBegin, slot.keyLength);
  }
  // The slot of the key, or the unused slot where it would go.
  [[nodiscard]] std::size_t Probe(std::u16string_view key, std::uint32_t hash) const;
  // Room for `keys` more keys without growing on the way.
  void Reserve(std::size_t keys);
  // Lays the used slots out again in a table of `size` slots.
  void Rehash(std::size_t size);
  // Adds the name to the pool (one copy for all numbers of a contact) and gives its place.
  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> AddName(std::u16string_view name);
  // The name lies in m_names already; the table grows here when the key is new and it is full.
  void AddLocked(std::u16string_view key, std::pair<std::uint32_t, std::uint32_t> name, DWORD tag) {
    AddLocked(key, Hash(key), name, tag);
  }
  void AddLocked(std::u16string_view key, std::uint32_t hash, std::pair<std::uint32_t, std::uint32_t> name, DWORD tag);
  // Asks for the slot's cache line ahead of AddLocked.
  void PrefetchSlot(std::uint32_t hash) const;

  mutable std::mutex m_mutex;
  // The four pools are taken from the kernel page by page (see CPageArray): a phone's
  // phonebooks fill megabytes of them at once, right after the phonebook read before was freed.
  CPageArray<CSlot> m_slots;  // a power of two (or none), at most half used
  std::size_t m_keyCount = 0;
  CPageArray<char16_t> m_keys;
  // A replaced name's units stay behind: names are replaced only when a phone's SIM repeats a
  // number of its phonebook.
  CPageArray<char16_t> m_names;
  CPageArray<CValue> m_values;  // empty, or the stand-in for no entry and then the entries
  std::u16string m_nameScratch;  // a contact's name on its way into m_names
};
