#include "src/phonebook/CPhonebookNameIndex.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <typeinfo>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/IPhonebookFilter.h"
#include "src/phonebook/ItemFilter.h"
#include "src/phonebook/NameKeySort.h"
#include "src/phonebook/PhonebookRowOrder.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/WildcardMatch.h"
#include "suite/vormina/VorErrors.h"

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

bool IsPlainWord(std::u16string_view text) { return text.find_first_of(u"*?") == std::u16string_view::npos; }

// Folds `text` to the end of `texts` (which has room for it) at `at`; returns its folded length.
std::uint32_t FoldAt(CHugePageVector<char16_t>& texts, std::size_t at, std::u16string_view text) {
  return static_cast<std::uint32_t>(FoldForMatch(text, texts.data() + at));
}

// Asks the caches for the line holding `begin` and the one holding the last of `bytes`: the
// entries, texts and rows are gathered into name order from all over their buffers.
void Prefetch(const void* begin, std::size_t bytes) {
  __builtin_prefetch(begin);
  if (bytes > 1) {
    __builtin_prefetch(static_cast<const char*>(begin) + bytes - 1);
  }
}

// Room for an eighth more when a buffer kept by the index has to grow: a phonebook that gains
// entries one at a time is made anew each time, and would otherwise map and fault in all of
// its buffers again.
template <typename Vector>
void ReserveWithRoom(Vector& buffer, std::size_t size) {
  if (size > buffer.capacity()) {
    buffer.reserve(size + size / 8);
  }
}

CPhonebookItem* AsItem(CClassStream& stream) {
  // The one cast per entry; the refreshes use the typed pointer kept in the entry.
  return typeid(stream) == typeid(CPhonebookItem) ? static_cast<CPhonebookItem*>(&stream)
                                                  : dynamic_cast<CPhonebookItem*>(&stream);
}

// The items lie apart in memory, and a pass over them would wait for each one: an item's
// object is asked for well before its turn, the texts and parts it points to once the object
// has come.
constexpr std::size_t kItemAhead = 4;

void PrefetchItemAhead(const CClass::StreamSlots& streams, std::size_t position) {
  if (position + 2 * kItemAhead < streams.size()) {
    const auto* object = reinterpret_cast<const char*>(streams[position + 2 * kItemAhead].second.get());
    for (std::size_t at = 0; at < sizeof(CPhonebookItem); at += 64) {
      __builtin_prefetch(object + at);
    }
  }
  if (position + kItemAhead < streams.size()) {
    if (const CPhonebookItem* item = AsItem(*streams[position + kItemAhead].second); item != nullptr) {
      __builtin_prefetch(item->GetLabel().data());
      __builtin_prefetch(item->GetNameField(PBN_TYPE_FIRST_NAME).data());
      __builtin_prefetch(item->GetNameField(PBN_TYPE_LAST_NAME).data());
      if (item->GetPartCount() != 0) {
        __builtin_prefetch(item->GetParts().data());
      }
    }
  }
}

}  // namespace

// The whole display name of the entry at a stream position, for the names the sort cannot tell
// apart by their first units.
class CPhonebookNameIndex::CKeyTexts final : public INameKeyTexts {
public:
  CKeyTexts(const CHugePageVector<CEntry>& staged, const CHugePageVector<char16_t>& texts) : m_staged(staged), m_texts(texts) {}
  [[nodiscard]] std::u16string_view Text(std::uint32_t position) const override {
    const CEntry& entry = m_staged[position];
    return std::u16string_view(m_texts.data() + entry.keyBegin, entry.keyLength);
  }

private:
  const CHugePageVector<CEntry>& m_staged;
  const CHugePageVector<char16_t>& m_texts;
};

void CPhonebookNameIndex::Update(const CClass::StreamSlots& streams, const IPhonebookFilter* rowFilter) {
  // Read first: a stamp taken while the index is prepared must not be taken for seen.
  const std::uint32_t latest = LatestChangeStamp();
  if (m_built && latest == m_seenStamp) {
    return;
  }
  if (!m_built || !SameStreams(streams)) {
    Rebuild(streams, rowFilter);
  } else {
    bool changed = false;
    for (CEntry& entry : m_entries) {
      if (entry.item == nullptr || entry.item->GetChangeStamp() == entry.stamp) {
        continue;
      }
      entry.stamp = entry.item->GetChangeStamp();
      Prepare(entry, m_texts);
      changed = true;
    }
    if (changed) {
      Sort();
      ForgetSearch();
      ForgetRows();
    }
  }
  m_seenStamp = latest;
  m_built = true;
}

bool CPhonebookNameIndex::SameStreams(const CClass::StreamSlots& streams) const {
  if (streams.size() != m_streams.size()) {
    return false;
  }
  for (std::size_t at = 0; at < streams.size(); ++at) {
    if (streams[at].first != m_streams[at].number || streams[at].second.get() != m_streams[at].stream) {
      return false;
    }
  }
  return true;
}

void CPhonebookNameIndex::Rebuild(const CClass::StreamSlots& streams, const IPhonebookFilter* rowFilter) {
  // Every item is read once, in stream order: after a read that is the order the items lie in
  // memory. What the index keeps of them goes to buffers in that order first, and only those
  // are gathered into name order.
  const std::uint32_t typeStamp = rowFilter != nullptr ? rowFilter->GetTypeTestStamp() : 0;
  CHugePageVector<CEntry> staged;
  staged.reserve(streams.size());
  CHugePageVector<char16_t> texts;
  texts.reserve(std::max(m_texts.size(), streams.size() * 32));
  CHugePageVector<CNameKey> keys;
  keys.reserve(streams.size());
  std::vector<CRawItemPart*> rows;
  if (typeStamp != 0) {
    rows.reserve(std::max(m_rows.size(), streams.size() * 2));
  }
  std::vector<std::uint32_t> others;
  m_streams.clear();
  m_streams.reserve(streams.size());
  for (std::size_t position = 0; position < streams.size(); ++position) {
    PrefetchItemAhead(streams, position);
    const auto& [number, stream] = streams[position];
    m_streams.push_back({number, stream.get()});
    CEntry& entry = staged.emplace_back();
    entry.streamPosition = static_cast<std::uint32_t>(position);
    entry.item = AsItem(*stream);
    if (entry.item == nullptr) {
      others.push_back(entry.streamPosition);
      continue;
    }
    entry.stamp = entry.item->GetChangeStamp();
    Prepare(entry, texts);
    CNameKey& key = keys.emplace_back();
    key.Pack(std::u16string_view(texts.data() + entry.keyBegin, entry.keyLength));
    key.position = entry.streamPosition;
    if (typeStamp != 0) {
      const std::size_t begin = rows.size();
      if (FilterItem(*entry.item, rows, *rowFilter, false) == 0) {
        SortRows(rows, begin, rows.size());
        entry.rowBegin = static_cast<std::uint32_t>(begin);
        entry.rowCount = static_cast<std::uint32_t>(rows.size() - begin);
      } else {
        // Made again (and logged) when the item is shown.
        rows.resize(begin);
      }
    }
  }
  SortNameKeys(keys, CKeyTexts(staged, texts));
  Arrange(staged, texts, typeStamp != 0 ? &rows : nullptr, keys, others);
  m_rowsTypeStamp = typeStamp;
  ForgetSearch();
}

void CPhonebookNameIndex::Prepare(CEntry& entry, CHugePageVector<char16_t>& texts) {
  const CPhonebookItem& item = *entry.item;
  const std::u16string_view label = item.GetLabel();
  const std::u16string_view first = item.GetNameField(PBN_TYPE_FIRST_NAME);
  const std::u16string_view last = item.GetNameField(PBN_TYPE_LAST_NAME);
  entry.empty = item.IsEmpty();
  entry.status = item.GetFlags() & STREAM_SYNC_STATUS_MASK;
  std::size_t at = texts.size();
  entry.textBegin = static_cast<std::uint32_t>(at);
  // Room for the names and for a display name made of them ("last, first"): folding never
  // lengthens a text.
  const bool ownKey = label.empty();
  texts.resize(at + label.size() + first.size() + last.size() + (ownKey ? first.size() + 2 + last.size() : 0));
  entry.labelLength = FoldAt(texts, at, label);
  at += entry.labelLength;
  entry.firstLength = FoldAt(texts, at, first);
  at += entry.firstLength;
  entry.lastLength = FoldAt(texts, at, last);
  at += entry.lastLength;
  entry.keyIsLabel = !ownKey;
  if (entry.keyIsLabel) {
    entry.keyBegin = entry.textBegin;
    entry.keyLength = entry.labelLength;
    texts.resize(at);
    return;
  }
  // The display name as the item makes it (GetDisplayName), folded: folding goes unit by
  // unit, so the folded names make the folded display name.
  entry.keyBegin = static_cast<std::uint32_t>(at);
  const char16_t* const folded = texts.data() + entry.textBegin;
  const char16_t* const foldedFirst = folded + entry.labelLength;
  const char16_t* const foldedLast = foldedFirst + entry.firstLength;
  if (!first.empty() && !last.empty()) {
    at = std::copy(foldedLast, foldedLast + entry.lastLength, texts.begin() + at) - texts.begin();
    texts[at++] = u',';
    texts[at++] = u' ';
    at = std::copy(foldedFirst, foldedFirst + entry.firstLength, texts.begin() + at) - texts.begin();
  } else if (!last.empty()) {
    at = std::copy(foldedLast, foldedLast + entry.lastLength, texts.begin() + at) - texts.begin();
  } else if (!first.empty()) {
    at = std::copy(foldedFirst, foldedFirst + entry.firstLength, texts.begin() + at) - texts.begin();
  } else {
    // No names: the company, or nothing.
    const std::u16string display = item.GetDisplayName();
    texts.resize(at + display.size());
    at += FoldAt(texts, at, display);
  }
  entry.keyLength = static_cast<std::uint32_t>(at - entry.keyBegin);
  texts.resize(at);
}

void CPhonebookNameIndex::Sort() {
  CHugePageVector<CEntry> staged;
  staged.reserve(m_byStream.size());
  CHugePageVector<CNameKey> keys;
  keys.reserve(m_itemCount);
  std::vector<std::uint32_t> others;
  for (const std::uint32_t at : m_byStream) {
    const CEntry& entry = staged.emplace_back(m_entries[at]);
    if (entry.item == nullptr) {
      others.push_back(entry.streamPosition);
      continue;
    }
    CNameKey& key = keys.emplace_back();
    key.Pack(Key(entry));
    key.position = entry.streamPosition;
  }
  SortNameKeys(keys, CKeyTexts(staged, m_texts));
  const CHugePageVector<char16_t> texts = std::move(m_texts);
  m_texts.clear();
  Arrange(staged, texts, nullptr, keys, others);
}

void CPhonebookNameIndex::Arrange(const CHugePageVector<CEntry>& staged, const CHugePageVector<char16_t>& texts,
                                  const std::vector<CRawItemPart*>* rows, const CHugePageVector<CNameKey>& keys,
                                  const std::vector<std::uint32_t>& others) {
  m_entries.clear();
  ReserveWithRoom(m_entries, staged.size());
  m_texts.clear();
  ReserveWithRoom(m_texts, texts.size());
  m_rows.clear();
  if (rows != nullptr) {
    ReserveWithRoom(m_rows, rows->size());
  }
  m_byStream.resize(staged.size());
  // The entries, their texts and rows in name order, so that a pass reads all of them front
  // to back. Each entry is asked for well ahead, its texts and rows once it has come.
  constexpr std::size_t kAhead = 8;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (at + 2 * kAhead < keys.size()) {
      Prefetch(&staged[keys[at + 2 * kAhead].position], sizeof(CEntry));
    }
    if (at + kAhead < keys.size()) {
      const CEntry& ahead = staged[keys[at + kAhead].position];
      Prefetch(texts.data() + ahead.textBegin,
               sizeof(char16_t) * (ahead.labelLength + ahead.firstLength + ahead.lastLength));
      if (!ahead.keyIsLabel) {
        Prefetch(texts.data() + ahead.keyBegin, sizeof(char16_t) * ahead.keyLength);
      }
      if (rows != nullptr && ahead.rowCount != kNoRows) {
        Prefetch(rows->data() + ahead.rowBegin, sizeof(CRawItemPart*) * ahead.rowCount);
      }
    }
    CEntry entry = staged[keys[at].position];
    const auto begin = static_cast<std::uint32_t>(m_texts.size());
    const auto names = texts.begin() + entry.textBegin;
    m_texts.insert(m_texts.end(), names, names + entry.labelLength + entry.firstLength + entry.lastLength);
    if (entry.keyIsLabel) {
      entry.keyBegin = begin;
    } else {
      const auto key = texts.begin() + entry.keyBegin;
      entry.keyBegin = static_cast<std::uint32_t>(m_texts.size());
      m_texts.insert(m_texts.end(), key, key + entry.keyLength);
    }
    entry.textBegin = begin;
    if (rows == nullptr) {
      entry.rowCount = kNoRows;
    } else if (entry.rowCount != kNoRows) {
      const auto made = rows->begin() + entry.rowBegin;
      entry.rowBegin = static_cast<std::uint32_t>(m_rows.size());
      m_rows.insert(m_rows.end(), made, made + entry.rowCount);
    }
    m_byStream[entry.streamPosition] = static_cast<std::uint32_t>(at);
    m_entries.push_back(entry);
  }
  m_itemCount = keys.size();
  for (const std::uint32_t position : others) {
    m_byStream[position] = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back(staged[position]);
    m_entries.back().rowCount = kNoRows;
  }

  m_ascending.resize(m_itemCount);
  std::iota(m_ascending.begin(), m_ascending.end(), 0u);
  // Descending: the runs of equal names in reverse, each run still in stream-number order.
  m_descending.clear();
  ReserveWithRoom(m_descending, m_itemCount);
  std::size_t end = m_itemCount;
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && Key(m_entries[begin - 1]) == Key(m_entries[end - 1])) {
      --begin;
    }
    for (std::size_t at = begin; at < end; ++at) {
      m_descending.push_back(static_cast<std::uint32_t>(at));
    }
    end = begin;
  }
}

CPhonebookNameIndex::CSearch::CSearch(std::u16string_view folded) : pattern(folded) {
  if (!folded.empty() && folded.find_first_not_of(u'*') == std::u16string_view::npos) {
    kind = Kind::kEverything;
  } else if (folded.size() >= 2 && folded.front() == u'*' && folded.back() == u'*' &&
             IsPlainWord(folded.substr(1, folded.size() - 2))) {
    kind = Kind::kContains;
    word = folded.substr(1, folded.size() - 2);
  }
}

bool CPhonebookNameIndex::CSearch::Matches(std::u16string_view text) const {
  switch (kind) {
    case Kind::kEverything:
      return true;
    case Kind::kContains:
      return text.find(word) != std::u16string_view::npos;
    case Kind::kWildcards:
      break;
  }
  return WildcardMatchFolded(pattern, text);
}

bool CPhonebookNameIndex::NamesMatch(const CEntry& entry, const CSearch& search) const {
  std::uint32_t at = entry.textBegin;
  if (search.Matches(Text(at, entry.labelLength))) {
    return true;
  }
  at += entry.labelLength;
  if (search.Matches(Text(at, entry.firstLength))) {
    return true;
  }
  at += entry.firstLength;
  return search.Matches(Text(at, entry.lastLength));
}

void CPhonebookNameIndex::ForgetRows() {
  m_rows.clear();
  m_rowsTypeStamp = 0;
  for (CEntry& entry : m_entries) {
    entry.rowCount = kNoRows;
  }
}

void CPhonebookNameIndex::AppendRows(CEntry& entry, std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                                     bool keep) {
  if (keep && entry.rowCount != kNoRows) {
    const auto first = m_rows.begin() + entry.rowBegin;
    rows.insert(rows.end(), first, first + entry.rowCount);
    return;
  }
  std::vector<CRawItemPart*>& into = keep ? m_rows : rows;
  const std::size_t begin = into.size();
  const DWORD code = FilterItem(*entry.item, into, filter, false);
  if (code != 0) {
    ErrorLog("Phonebook item filtering failed with 0x%08X error", code);
  }
  SortRows(into, begin, into.size());
  if (!keep) {
    return;
  }
  rows.insert(rows.end(), m_rows.begin() + static_cast<std::ptrdiff_t>(begin), m_rows.end());
  if (code != 0) {
    // Rows of a failed item are shown this once and made again next time.
    m_rows.resize(begin);
    return;
  }
  entry.rowBegin = static_cast<std::uint32_t>(begin);
  entry.rowCount = static_cast<std::uint32_t>(m_rows.size() - begin);
}

void CPhonebookNameIndex::MakeAllRows(const IPhonebookFilter& filter) {
  // Made in stream order, which is the order the items lie in memory after a read, then put
  // into name order.
  std::vector<CRawItemPart*> made;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(m_itemCount, {0, kNoRows});
  for (const std::uint32_t at : m_byStream) {
    if (at >= m_itemCount) {
      continue;
    }
    const std::size_t begin = made.size();
    if (const DWORD code = FilterItem(*m_entries[at].item, made, filter, false); code != 0) {
      // Made again (and logged) when the item is shown.
      made.resize(begin);
      continue;
    }
    SortRows(made, begin, made.size());
    spans[at] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(made.size() - begin)};
  }
  m_rows.clear();
  m_rows.reserve(made.size());
  for (std::size_t at = 0; at < m_itemCount; ++at) {
    CEntry& entry = m_entries[at];
    const auto [begin, count] = spans[at];
    if (count == kNoRows) {
      continue;
    }
    entry.rowBegin = static_cast<std::uint32_t>(m_rows.size());
    entry.rowCount = count;
    m_rows.insert(m_rows.end(), made.begin() + begin, made.begin() + begin + count);
  }
}

void CPhonebookNameIndex::ForgetSearch() {
  m_lastValid = false;
  m_lastPattern.clear();
  m_lastMatches.clear();
}

bool CPhonebookNameIndex::Narrows(std::u16string_view wider, std::u16string_view narrower) {
  // A surrogate pair is one character to "?" and a star but two units to a plain letter;
  // such patterns are simply matched against everything.
  if (std::any_of(wider.begin(), wider.end(), IsSurrogate) ||
      std::any_of(narrower.begin(), narrower.end(), IsSurrogate)) {
    return false;
  }
  if (wider == narrower) {
    return true;
  }
  // "X*" holds every text that "X" followed by anything matches.
  if (!wider.empty() && wider.back() == u'*' && narrower.substr(0, wider.size() - 1) == wider.substr(0, wider.size() - 1)) {
    return true;
  }
  // "*word*" holds every text that "*longer word*" matches when the longer word contains it.
  const auto inner = [](std::u16string_view pattern) {
    return pattern.size() >= 2 && pattern.front() == u'*' && pattern.back() == u'*' ? pattern.substr(1, pattern.size() - 2)
                                                                                    : std::u16string_view(u"*");
  };
  const std::u16string_view wide = inner(wider);
  const std::u16string_view narrow = inner(narrower);
  return IsPlainWord(wide) && IsPlainWord(narrow) && narrow.find(wide) != std::u16string_view::npos;
}

DWORD CPhonebookNameIndex::Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter, bool ascending,
                                  const std::atomic<bool>* cancel) {
  rows.clear();
  try {
    const CWildcardPattern search(filter.GetSearchText());
    const bool byName = filter.IsNameSearch();
    const bool searching = byName && !search.IsEmpty();
    const std::u16string& pattern = search.GetFolded();
    const std::vector<std::uint32_t>& order = ascending ? m_ascending : m_descending;
    const bool narrowed =
        searching && m_lastValid && m_lastAscending == ascending && Narrows(m_lastPattern, pattern);
    const std::vector<std::uint32_t>& candidates = narrowed ? m_lastMatches : order;
    const CSearch prepared(pattern);
    m_matches.clear();
    const std::uint32_t typeStamp = filter.GetTypeTestStamp();
    const bool keepRows = typeStamp != 0;
    if (keepRows && typeStamp != m_rowsTypeStamp) {
      ForgetRows();
      m_rowsTypeStamp = typeStamp;
    }
    if (keepRows && m_rows.empty()) {
      MakeAllRows(filter);
    }
    bool cancelled = false;
    // Nothing here reads the items themselves: they lie apart in memory, and the pass would
    // wait for each of them.
    for (const std::uint32_t at : candidates) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        cancelled = true;
        break;
      }
      CEntry& entry = m_entries[at];
      bool shown = false;
      if (searching) {
        if (!NamesMatch(entry, prepared)) {
          continue;
        }
        m_matches.push_back(at);
        shown = !entry.empty && filter.TestStatus(entry.status);
      } else if (byName) {
        shown = !entry.empty && filter.TestStatus(entry.status);
      } else {
        shown = filter.TestItem(*entry.item, search);
      }
      if (!shown) {
        continue;
      }
      AppendRows(entry, rows, filter, keepRows);
    }
    // A cancel that comes after the last entry still ends the pass as cancelled.
    if (cancelled || (cancel != nullptr && cancel->load(std::memory_order_relaxed))) {
      rows.clear();
      ForgetSearch();
      return VOR_E_CANCELLED;
    }
    if (searching) {
      m_lastPattern = pattern;
      m_lastMatches.swap(m_matches);
      m_lastAscending = ascending;
      m_lastValid = true;
    } else {
      ForgetSearch();
    }
    return 0;
  } catch (const std::bad_alloc&) {
    rows.clear();
    ForgetSearch();
    ErrorLog("Phonebook item filtering failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

std::vector<const CPhonebookItem*> CPhonebookNameIndex::GetNameOrder() const {
  std::vector<const CPhonebookItem*> items;
  items.reserve(m_ascending.size());
  for (const std::uint32_t at : m_ascending) {
    items.push_back(m_entries[at].item);
  }
  return items;
}
