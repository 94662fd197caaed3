// What the phonebook list needs on every keystroke of its search, prepared once per entry and
// kept until the entry changes: the folded label, first and last name the search matches,
// and the entries in name order (by folded display name).
//
// A refresh then only walks the kept order and matches prepared texts; nothing is folded,
// cast or sorted again while the user types. When the search text only narrows the previous
// one (a letter more at the end of "*abc*", or a longer word inside the stars), only the
// entries the previous search found are matched.
//
// Change stamps (ChangeStamp.h) tell the index what to prepare again: nothing when no stamp
// was taken since the last refresh, the entries whose stamp moved, or everything when
// streams came, went or changed places.
//
// Not thread-safe: the phonebook that owns it serialises its use.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/core/CHugePageAllocator.h"
#include "src/phonebook/CClass.h"

class CPhonebookItem;
struct CNameKey;
class CRawItemPart;
class IPhonebookFilter;

class CPhonebookNameIndex {
public:
  // Brings the index up to date with the streams of its phonebook (every stream is a
  // CPhonebookItem; another kind of stream is left out). With `rowFilter` (whose type test
  // is stamped), an index made anew also makes every item's rows for that filter in the same
  // pass over the items, so the first Filter with it reads no item again.
  void Update(const CClass::StreamSlots& streams, const IPhonebookFilter* rowFilter = nullptr);

  // The rows of the filter pass (FilterItem of every item the filter's item test accepts,
  // each item's rows in row order), the items in name order: ascending by folded display
  // name, or descending with `ascending` false; items with equal names in ascending
  // stream-number order either way. Cancelled: `rows` emptied and 11006. Out of memory: 8.
  [[nodiscard]] DWORD Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter, bool ascending,
                             const std::atomic<bool>* cancel);

  // The items in name order, ascending (for tests and the benchmarks).
  [[nodiscard]] std::vector<const CPhonebookItem*> GetNameOrder() const;

  // Whether every text matching the folded pattern `narrower` also matches `wider`: the
  // previous matches then hold all of the new ones.
  [[nodiscard]] static bool Narrows(std::u16string_view wider, std::u16string_view narrower);

private:
  // One entry; m_entries holds them in ascending name order, the other streams behind them.
  struct CEntry {
    // The stream as an item; null for a stream of another kind, which the index leaves out.
    CPhonebookItem* item = nullptr;
    std::uint32_t stamp = 0;
    // Where the stream stands among the phonebook's streams.
    std::uint32_t streamPosition = 0;
    // The folded label, first and last name back to back in m_texts.
    std::uint32_t textBegin = 0;
    std::uint32_t labelLength = 0;
    std::uint32_t firstLength = 0;
    std::uint32_t lastLength = 0;
    // The folded display name in m_texts: mostly the label itself, else a text of its own
    // behind the last name.
    std::uint32_t keyBegin = 0;
    std::uint32_t keyLength = 0;
    // The item's rows in m_rows, made by the first pass that showed the item.
    std::uint32_t rowBegin = 0;
    std::uint32_t rowCount = kNoRows;
    // The item's synchronization status and emptiness.
    DWORD status = 0;
    bool keyIsLabel = true;
    bool empty = true;
  };
  static constexpr std::uint32_t kNoRows = 0xFFFFFFFFu;
  // The streams as the index last saw them, in stream order.
  struct CStreamSeen {
    DWORD number = 0;
    const CClassStream* stream = nullptr;
  };
  class CKeyTexts;

  // A folded pattern made ready for many texts: patterns of stars only match everything and
  // "*word*" is a plain search for the word; the rest goes through the wildcard match.
  struct CSearch {
    enum class Kind { kWildcards, kEverything, kContains };
    explicit CSearch(std::u16string_view folded);
    [[nodiscard]] bool Matches(std::u16string_view text) const;
    std::u16string_view pattern;
    std::u16string_view word;
    Kind kind = Kind::kWildcards;
  };

  [[nodiscard]] bool SameStreams(const CClass::StreamSlots& streams) const;
  void Rebuild(const CClass::StreamSlots& streams, const IPhonebookFilter* rowFilter);
  // Folds the entry's names to the end of `texts`.
  static void Prepare(CEntry& entry, CHugePageVector<char16_t>& texts);
  // Puts the entries again into name order after some of them were prepared again.
  void Sort();
  // Lays out m_entries, m_texts and m_rows in name order from the entries in stream order
  // (`staged`, the other streams among them) with their texts and rows, `keys` sorted; makes
  // the descending order and the stream positions' table.
  void Arrange(const CHugePageVector<CEntry>& staged, const CHugePageVector<char16_t>& texts,
               const std::vector<CRawItemPart*>* rows, const CHugePageVector<CNameKey>& keys,
               const std::vector<std::uint32_t>& others);
  [[nodiscard]] std::u16string_view Text(std::uint32_t begin, std::uint32_t length) const {
    return std::u16string_view(m_texts.data() + begin, length);
  }
  [[nodiscard]] std::u16string_view Key(const CEntry& entry) const { return Text(entry.keyBegin, entry.keyLength); }
  [[nodiscard]] bool NamesMatch(const CEntry& entry, const CSearch& search) const;
  void ForgetSearch();
  // Forgets the rows kept for the entries.
  void ForgetRows();
  // Appends the rows of the entry to `rows`: the kept ones, made and kept first when there
  // are none yet; made afresh with `keep` false.
  void AppendRows(CEntry& entry, std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter, bool keep);
  // Makes and keeps the rows of every entry.
  void MakeAllRows(const IPhonebookFilter& filter);

  CHugePageVector<CEntry> m_entries;
  std::size_t m_itemCount = 0;
  std::vector<CStreamSeen> m_streams;
  // For each stream position, the entry that stands for it.
  std::vector<std::uint32_t> m_byStream;
  CHugePageVector<char16_t> m_texts;
  // Entries in ascending (0, 1, 2, ...) and descending name order.
  std::vector<std::uint32_t> m_ascending;
  std::vector<std::uint32_t> m_descending;
  std::uint32_t m_seenStamp = 0;
  bool m_built = false;

  // The last search: its folded pattern, direction, and the entries whose names matched it,
  // in the order of that pass.
  bool m_lastValid = false;
  bool m_lastAscending = true;
  std::u16string m_lastPattern;
  std::vector<std::uint32_t> m_lastMatches;

  // The rows of each entry as FilterItem gave them (in row order), kept for as long as the
  // entries and the type test stay the same (the filter's type-test stamp).
  std::vector<CRawItemPart*> m_rows;
  std::uint32_t m_rowsTypeStamp = 0;
  // Scratch of the pass, kept for its capacity.
  std::vector<std::uint32_t> m_matches;
};
