#include "src/phonebook/CPhonebookNameIndex.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/ChangeStamp.h"
#include "src/phonebook/IPhonebookFilter.h"
#include "src/phonebook/ItemFilter.h"
#include "src/phonebook/PhonebookRowOrder.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/WildcardMatch.h"
#include "suite/vormina/VorErrors.h"

namespace {

// A sort key laid out for the sort: the first eight code units packed into two numbers, the
// length and the stream position beside them, so that names differing within eight units
// or no longer than that never send a comparison out of the array to the texts.
constexpr std::size_t kHeadUnits = 8;
struct CSortKey {
  std::uint64_t head[2] = {0, 0};
  std::uint32_t length = 0;
  std::uint32_t streamPosition = 0;
  std::uint32_t entry = 0;
};

// Units missing at the end count as 0, below every unit, so a text sorts before the longer
// texts it begins: the heads order texts as their full comparison does, or tie.
void SetHead(CSortKey& key, std::u16string_view text) {
  for (std::size_t at = 0; at < kHeadUnits; ++at) {
    std::uint64_t& half = key.head[at / 4];
    half = (half << 16) | (at < text.size() ? text[at] : 0u);
  }
  key.length = static_cast<std::uint32_t>(text.size());
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

bool IsPlainWord(std::u16string_view text) { return text.find_first_of(u"*?") == std::u16string_view::npos; }

}  // namespace

void CPhonebookNameIndex::Update(const CClass::StreamSlots& streams) {
  // Read first: a stamp taken while the index is prepared must not be taken for seen.
  const std::uint32_t latest = LatestChangeStamp();
  if (m_built && latest == m_seenStamp) {
    return;
  }
  if (!m_built || !SameStreams(streams)) {
    Rebuild(streams);
  } else {
    bool changed = false;
    for (CEntry& entry : m_entries) {
      if (entry.item == nullptr || entry.item->GetChangeStamp() == entry.stamp) {
        continue;
      }
      entry.stamp = entry.item->GetChangeStamp();
      Prepare(entry);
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
  if (streams.size() != m_entries.size()) {
    return false;
  }
  for (std::size_t at = 0; at < streams.size(); ++at) {
    const CEntry& entry = m_entries[m_byStream[at]];
    if (streams[at].first != entry.number || streams[at].second.get() != entry.stream) {
      return false;
    }
  }
  return true;
}

void CPhonebookNameIndex::Rebuild(const CClass::StreamSlots& streams) {
  m_entries.clear();
  m_texts.clear();
  m_entries.reserve(streams.size());
  for (const auto& [number, stream] : streams) {
    CEntry entry;
    entry.stream = stream.get();
    // The one cast per entry; the refreshes use the typed pointer kept here.
    entry.item = typeid(*stream) == typeid(CPhonebookItem) ? static_cast<CPhonebookItem*>(stream.get())
                                                           : dynamic_cast<CPhonebookItem*>(stream.get());
    entry.number = number;
    entry.streamPosition = static_cast<std::uint32_t>(m_entries.size());
    if (entry.item != nullptr) {
      entry.stamp = entry.item->GetChangeStamp();
      Prepare(entry);
    }
    m_entries.push_back(entry);
  }
  Sort();
  ForgetSearch();
  ForgetRows();
}

void CPhonebookNameIndex::Prepare(CEntry& entry) {
  const CPhonebookItem& item = *entry.item;
  const auto append = [this](std::u16string_view text) {
    FoldForMatch(text, m_scratch);
    m_texts += m_scratch;
    return static_cast<std::uint32_t>(m_scratch.size());
  };
  entry.empty = item.IsEmpty();
  entry.status = item.GetFlags() & STREAM_SYNC_STATUS_MASK;
  entry.textBegin = static_cast<std::uint32_t>(m_texts.size());
  entry.labelLength = append(item.GetLabel());
  entry.firstLength = append(item.GetNameField(PBN_TYPE_FIRST_NAME));
  entry.lastLength = append(item.GetNameField(PBN_TYPE_LAST_NAME));
  entry.keyIsLabel = !item.GetLabel().empty();
  if (entry.keyIsLabel) {
    entry.keyBegin = entry.textBegin;
    entry.keyLength = entry.labelLength;
  } else {
    entry.keyBegin = static_cast<std::uint32_t>(m_texts.size());
    entry.keyLength = append(item.GetDisplayName());
  }
}

void CPhonebookNameIndex::Sort() {
  std::vector<CSortKey> keys;
  keys.reserve(m_entries.size());
  for (std::size_t at = 0; at < m_entries.size(); ++at) {
    const CEntry& entry = m_entries[at];
    if (entry.item != nullptr) {
      CSortKey key;
      SetHead(key, Key(entry));
      key.streamPosition = entry.streamPosition;
      key.entry = static_cast<std::uint32_t>(at);
      keys.push_back(key);
    }
  }
  std::sort(keys.begin(), keys.end(), [this](const CSortKey& a, const CSortKey& b) {
    if (a.head[0] != b.head[0]) {
      return a.head[0] < b.head[0];
    }
    if (a.head[1] != b.head[1]) {
      return a.head[1] < b.head[1];
    }
    // Equal heads: texts within the heads differ only in length (the shorter one first).
    if (a.length > kHeadUnits || b.length > kHeadUnits) {
      const int order = Key(m_entries[a.entry]).compare(Key(m_entries[b.entry]));
      if (order != 0) {
        return order < 0;
      }
    } else if (a.length != b.length) {
      return a.length < b.length;
    }
    return a.streamPosition < b.streamPosition;
  });

  // The entries and their texts in that order, so that a pass reads both front to back.
  std::vector<CEntry> entries;
  entries.reserve(m_entries.size());
  std::u16string texts;
  texts.reserve(m_texts.size());
  for (const CSortKey& key : keys) {
    CEntry entry = m_entries[key.entry];
    const auto begin = static_cast<std::uint32_t>(texts.size());
    texts.append(m_texts, entry.textBegin, entry.labelLength + entry.firstLength + entry.lastLength);
    if (entry.keyIsLabel) {
      entry.keyBegin = begin;
    } else {
      const std::uint32_t key = entry.keyBegin;
      entry.keyBegin = static_cast<std::uint32_t>(texts.size());
      texts.append(m_texts, key, entry.keyLength);
    }
    entry.textBegin = begin;
    entries.push_back(entry);
  }
  m_itemCount = entries.size();
  for (const CEntry& entry : m_entries) {
    if (entry.item == nullptr) {
      entries.push_back(entry);
    }
  }
  m_entries.swap(entries);
  m_texts.swap(texts);

  m_byStream.assign(m_entries.size(), 0);
  m_ascending.clear();
  m_ascending.reserve(m_itemCount);
  for (std::size_t at = 0; at < m_entries.size(); ++at) {
    m_byStream[m_entries[at].streamPosition] = static_cast<std::uint32_t>(at);
    if (at < m_itemCount) {
      m_ascending.push_back(static_cast<std::uint32_t>(at));
    }
  }
  // Descending: the runs of equal names in reverse, each run still in stream-number order.
  m_descending.clear();
  m_descending.reserve(m_itemCount);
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
