/*
 * Keeps the items of a phonebook and runs the operations that span them. Applying parameters first
 * collects a type mapping from the items, then converts them one by one, pushing parts without
 * room into further items, then fills or trims to the class's count and makes labels differ.
 * Searches for empty or free positions rely on the streams being in ascending number order.
 * Operations that move or copy items end by rebuilding the master-id index, because it is keyed by
 * stream number. Name-ordered passes share a lazily made index behind a lock.
 */
#include "src/phonebook/CPhonebook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <typeinfo>

#include "platform/win/LastError.h"
#include "src/core/Log.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CPhonebookNameIndex.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/IPhonebookFilter.h"
#include "src/phonebook/ItemFilter.h"
#include "src/phonebook/ItemParameters.h"
#include "src/phonebook/PhonebookRowOrder.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

// A fresh label map has this many buckets; it grows as labels come.
constexpr std::size_t kLabelMapBuckets = 10;

// The phonebook makes every one of its streams as a CPhonebookItem (CreateStreamObject): the
// exact type is tested first, which costs a compare instead of a walk of the class tree.
CPhonebookItem* AsItem(CClassStream* stream) {
  // The null test must come first: typeid on a dereferenced null pointer throws. A null stream
  // falls through to dynamic_cast, which gives null back.
  if (stream != nullptr && typeid(*stream) == typeid(CPhonebookItem)) {
    return static_cast<CPhonebookItem*>(stream);
  }
  return dynamic_cast<CPhonebookItem*>(stream);
}

void MarkModified(CPhonebookItem& item) { item.AddFlags(STREAM_FLAG_MODIFIED); }

// Each entry must still hold a part, since Free is called through it without a test. A list whose
// parts have been moved out has to be cleared instead.
void FreeParts(SetAsideParts& parts) {
  for (auto& part : parts) {
    (void)part->Free();
  }
  parts.clear();
}

}  // namespace

CPhonebook::CPhonebook() : CClass(CAPABILITY_PHONEBOOK) {}

CPhonebook::~CPhonebook() { (void)CPhonebook::FreeContent(); }

DWORD CPhonebook::FilterByName(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter, bool ascending,
                               const std::atomic<bool>* cancel) const {
  rows.clear();
  try {
    // The lock covers both the update and the walk, because this const method changes the shared
    // index and another pass could otherwise alter it midway.
    const std::lock_guard<std::mutex> hold(m_nameIndexLock);
    if (m_nameIndex == nullptr) {
      m_nameIndex = std::make_unique<CPhonebookNameIndex>();
    }
    m_nameIndex->Update(Streams(), &filter);
    return m_nameIndex->Filter(rows, filter, ascending, cancel);
  } catch (const std::bad_alloc&) {
    // The index may be half made: the next pass starts it afresh.
    m_nameIndex.reset();
    rows.clear();
    ErrorLog("Phonebook item filtering failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Unlike FilterByName this catches nothing, so std::bad_alloc reaches the caller. The pointers
// returned refer to items the phonebook goes on owning.
std::vector<const CPhonebookItem*> CPhonebook::GetNameOrder() const {
  const std::lock_guard<std::mutex> hold(m_nameIndexLock);
  if (m_nameIndex == nullptr) {
    m_nameIndex = std::make_unique<CPhonebookNameIndex>();
  }
  m_nameIndex->Update(Streams());
  return m_nameIndex->GetNameOrder();
}

void CPhonebook::OnReadComplete() {
  if (const DWORD code = RebuildMasterIdIndex(); code != 0) {
    ErrorLog("Unable to index master identifiers, error 0x%08X", code);
  }
}

DWORD CPhonebook::FreeContent() {
  m_masterIds.Clear();
  return CClass::FreeContent();
}

std::unique_ptr<CClassStream> CPhonebook::CreateStreamObject(DWORD streamNumber) {
  try {
    return std::make_unique<CPhonebookItem>(streamNumber);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// `code` is written only when an item was made. With a null result it keeps the caller's value, so
// the caller must look at the pointer first.
std::unique_ptr<CClassStream> CPhonebook::ReadStreamObject(DWORD streamNumber, CInputStream& input,
                                                           CMemBuffer& scratch, DWORD& code) {
  try {
    DWORD decoded = 0;
    std::unique_ptr<CPhonebookItem> item = CPhonebookItem::MakeDecoded(streamNumber, input, scratch, decoded);
    if (item) {
      code = decoded;
    }
    return item;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CPhonebookItem* CPhonebook::GetItem(DWORD streamNumber) const { return AsItem(FindStream(streamNumber)); }

DWORD CPhonebook::RebuildMasterIdIndex() {
  // Clearing first drops the ids of items that have gone or moved. Link comes after the whole
  // walk, since Set alone chains nothing.
  m_masterIds.Clear();
  for (const auto& [number, stream] : Streams()) {
    const CPhonebookItem* item = AsItem(stream.get());
    if (item == nullptr) {
      continue;
    }
    for (const auto& part : item->GetParts()) {
      if (part->GetType() != PBN_TYPE_EXTRA_MASTERID) {
        continue;
      }
      const auto* blob = dynamic_cast<const CBLOBPart*>(part.get());
      // Four bytes are needed for an id, so a shorter part is passed over. The copy through memcpy
      // avoids reading a DWORD from an address that may not be aligned for it.
      if (blob == nullptr || blob->GetSize() < 4) {
        continue;
      }
      DWORD masterId = 0;
      std::memcpy(&masterId, blob->GetData(), 4);
      // Only lack of memory ends the walk. A stream number beyond the table's limit is left out of
      // the index. When an item has several such parts, the last one wins.
      if (const DWORD code = m_masterIds.Set(number, masterId); code == ERROR_NOT_ENOUGH_MEMORY) {
        return code;
      }
    }
  }
  return m_masterIds.Link();
}

DWORD CPhonebook::Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                         const std::atomic<bool>* cancel) const {
  rows.clear();
  try {
    // The search text is turned into a pattern once per pass and reused for each item.
    const CWildcardPattern search(filter.GetSearchText());
    for (const auto& [number, stream] : Streams()) {
      // Relaxed order is enough, as the flag announces no other data that this thread would go on
      // to read.
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        break;
      }
      const CPhonebookItem* item = AsItem(stream.get());
      if (item == nullptr || !filter.TestItem(*item, search)) {
        continue;
      }
      // Marks where this item's rows start, so the sort leaves earlier items alone. With 5 rows
      // present and 3 added, only rows 5 to 7 are sorted. Rows added before a failure stay in the
      // list.
      const std::size_t begin = rows.size();
      if (const DWORD code = FilterItem(*item, rows, filter, false); code != 0) {
        ErrorLog("Phonebook item filtering failed with 0x%08X error", code);
      }
      SortRows(rows, begin, rows.size());
    }
  } catch (const std::bad_alloc&) {
    rows.clear();
    ErrorLog("Phonebook item filtering failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Tested again after the loop, so that a pass cut short is not returned as a complete one. A
  // cancel that arrives after the last item also discards the rows.
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
    rows.clear();
    return VOR_E_CANCELLED;
  }
  return 0;
}

DWORD CPhonebook::FillMapping(const CPhonebookParameters& parameters, bool keepHints) {
  m_mapping.Clear();
  DWORD result = 0;
  for (const auto& [number, stream] : Streams()) {
    const CPhonebookItem* item = AsItem(stream.get());
    if (item == nullptr) {
      continue;
    }
    // Each item gets its own copy of the parameters, so changes made while checking one item do
    // not carry over to the next.
    CPhonebookParameters fresh(parameters);
    DWORD ignored = 0;
    if (const DWORD code = CheckLimits(*item, fresh, m_mapping, ignored); code != 0) {
      ErrorLog("Phonebook item default mapping failed with 0x%08X error", code);
      result = code;
    }
  }
  if (!keepHints) {
    // The types are gathered first and changed afterwards, because SetOnly alters the mapping that
    // the loop above is walking.
    std::vector<WORD> hints;
    for (const auto& [type, candidates] : m_mapping.GetEntries()) {
      if (type > 0xFEFF) {
        hints.push_back(type);
      }
    }
    for (WORD type : hints) {
      m_mapping.SetOnly(type, PBN_TYPE_EMPTY, 0);
    }
  }
  return result;
}

DWORD CPhonebook::ApplyToItems(const CPhonebookParameters& parameters, DWORD& flags) {
  // The flags start from zero here, while FitToCount only adds to them. This step therefore has to
  // run before the trimming, or APPLY_REMOVED would be lost.
  flags = 0;
  DWORD result = 0;
  const DWORD itemBase = parameters.GetItemBase();
  const bool growable = parameters.IsGrowable();
  // With the class's count unknown its last position is unknown too: no entry can be said to
  // lie beyond it (the sum would wrap and put every entry outside).
  const bool lastKnown = parameters.GetStreamCounter().IsKnown();
  const DWORD lastPosition = parameters.GetLastPosition();

  // Overflow items made on the way are not in this copy; they are handled in their chain.
  StreamMap items;
  // The loop walks a copy because GetEmptyItem may add streams, which could invalidate iterators
  // into the phonebook's own container.
  GetStreams(items);
  SetAsideParts setAside;
  for (const auto& [number, stream] : items) {
    CPhonebookItem* current = AsItem(stream);
    if (current == nullptr || current->IsEmpty()) {
      continue;
    }
    // Holds how many parts were handed to the current overflow item, and is unset for the starting
    // item. If 3 went in and 3 are set aside again, the chain ends; if 2 are, they move on to
    // another item.
    std::optional<std::size_t> previousCount;
    while (current != nullptr) {
      CPhonebookParameters fresh(parameters);
      if (const DWORD code = ::ApplyParameters(*current, fresh, m_mapping, setAside, flags); code != 0) {
        ErrorLog("Applying parameters onto phonebook item failed with 0x%08X error", code);
        result = code;
      }
      if (!setAside.empty() && previousCount == setAside.size()) {
        // The overflow item could hold none of what was moved into it: nothing fits anywhere.
        ClearStream(*current);
        FreeParts(setAside);
        flags |= APPLY_DROPPED;
        break;
      }
      const DWORD index = current->GetIndex();
      if (index < itemBase || (!growable && lastKnown && index > lastPosition)) {
        flags |= APPLY_OUTSIDE;
      }
      if (setAside.empty()) {
        break;
      }
      // The search begins just behind the current item, so overflow lands near its source when
      // there is an empty position, and elsewhere otherwise.
      CPhonebookItem* overflow = GetEmptyItem(current->GetStreamId() + 1);
      if (overflow == nullptr) {
        const DWORD code = GetLastError();
        ErrorLog("Unable to obtain empty item, error 0x%08X", code);
        result = code;
        FreeParts(setAside);
        flags |= APPLY_DROPPED;
        break;
      }
      // A newly added item carries its number + 1 as index. This replaces it with the position
      // that follows from the class's own base.
      overflow->SetIndex(overflow->GetStreamId() + itemBase);
      MarkModified(*overflow);
      overflow->SetLabel(current->GetLabel());
      (void)overflow->SetNameField(PBN_TYPE_FIRST_NAME, current->GetNameField(PBN_TYPE_FIRST_NAME));
      (void)overflow->SetNameField(PBN_TYPE_LAST_NAME, current->GetNameField(PBN_TYPE_LAST_NAME));
      // The count has to be taken before the parts are handed over, since the list is cleared
      // below.
      previousCount = setAside.size();
      for (auto& part : setAside) {
        if (CRawItemPart* moved = overflow->AppendPart(std::move(part)); moved != nullptr) {
          moved->SetModified(true);
        }
      }
      // The next round must start with an empty list: whatever it holds after ApplyParameters
      // counts as not fitting, and its emptiness is what ends the chain.
      setAside.clear();
      flags |= APPLY_SET_ASIDE;
      current = overflow;
    }
  }
  return result;
}

// From `emptyAt` up to the current number all items are empty, so each swap keeps the filled ones
// in their order. With 0, 2 and 4 filled and 1 and 3 empty, 2 goes to 1 and then 4 goes to 2,
// leaving 3 and 4 empty. The walk ends at the first unused number.
void CPhonebook::Compact(DWORD itemBase) {
  std::optional<DWORD> emptyAt;
  for (DWORD number = 0;; ++number) {
    CPhonebookItem* item = GetItem(number);
    if (item == nullptr) {
      break;
    }
    if (item->IsEmpty()) {
      if (!emptyAt) {
        emptyAt = number;
      }
      continue;
    }
    if (!emptyAt) {
      continue;
    }
    (void)SwapStreams(*emptyAt, number);
    // Both positions changed their item, so both get the index that belongs to the stream number
    // and are marked for writing.
    for (DWORD moved : {*emptyAt, number}) {
      CPhonebookItem* swapped = GetItem(moved);
      swapped->SetIndex(moved + itemBase);
      MarkModified(*swapped);
    }
    // The position just filled is done. The next one is empty too: it is either a later empty item
    // or the one the swap left behind.
    ++*emptyAt;
  }
}

DWORD CPhonebook::FitToCount(const CPhonebookParameters& parameters, const CStreamCounter& counter, DWORD& flags) {
  if (!counter.IsKnown()) {
    return 0;
  }
  const DWORD count = counter.GetCount();
  // Gaps are filled before the end is extended. With streams 0, 1 and 3 and a count of 5, the new
  // items get 2 and then 4.
  while (GetStreamCount() < count) {
    const DWORD number = FindFreeNumber();
    std::unique_ptr<CClassStream> stream = CreateStreamObject(number);
    if (!stream) {
      break;
    }
    if (auto* item = AsItem(stream.get()); item != nullptr) {
      item->SetIndex(number + parameters.GetItemBase());
    }
    // A pointer that is still set after AddStream means the item was not taken. Going on would ask
    // for the same free number again without end.
    if (AddStream(stream) != 0 || stream) {
      break;
    }
  }
  if (parameters.IsGrowable() || GetStreamCount() <= count) {
    return 0;
  }
  TraceLog("Phonebook contains more data items is allowed by the parameters object");
  // Compacting first lets empty items fall to the trimming. With a count of 3 and items 0, 2 and 4
  // filled out of five, all three survive; cutting at once would lose item 4.
  Compact(parameters.GetItemBase());
  for (DWORD number = count; FindStream(number) != nullptr; ++number) {
    std::unique_ptr<CClassStream> removed = RemoveStream(number);
    // The flag reports lost content, so removing an empty item does not set it.
    if (!removed->IsEmpty()) {
      flags |= APPLY_REMOVED;
    }
    (void)removed->FreeContent();
    // Without this stop the number would wrap to 0 and the loop would go on removing from the
    // start.
    if (number == 0xFFFFFFFFu) {
      break;
    }
  }
  return 0;
}

// The order matters: the items are converted with the finished mapping, and overflow must have
// found its places before the count is enforced. A failing step does not keep the later ones from
// running, and the last code is returned.
DWORD CPhonebook::ApplyParameters(const CPhonebookParameters& parameters, const CStreamCounter& counter,
                                  DWORD& flags, bool keepHints) {
  DWORD result = 0;
  try {
    if (const DWORD code = FillMapping(parameters, keepHints); code != 0) {
      result = code;
    }
    if (const DWORD code = ApplyToItems(parameters, flags); code != 0) {
      ErrorLog("Parameters applying failed with 0x%08X error", code);
      result = code;
    }
    if (const DWORD code = FitToCount(parameters, counter, flags); code != 0) {
      ErrorLog("Unable to limit phonebook to the specified number of items, error 0x%08X", code);
      result = code;
    }
    // Labels come last because overflow items copy the label of their source and so create
    // duplicates. A zero mask is the case in which labels must differ.
    if ((parameters.GetFlags() & PBPARAM_SAMELABELS_MASK) == 0) {
      LabelMap labels(kLabelMapBuckets);
      if (const DWORD code = UniqueLabels(labels); code != 0) {
        ErrorLog("UniqueLabels(map) failed with 0x%08X error", code);
        result = code;
      }
    }
  } catch (const std::bad_alloc&) {
    ErrorLog("Parameters applying failed with 0x%08X error", ERROR_NOT_ENOUGH_MEMORY);
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  // Items may have moved to other stream numbers.
  if (const DWORD code = RebuildMasterIdIndex(); code != 0) {
    result = code;
  }
  return result;
}

DWORD CPhonebook::UniqueLabels(LabelMap& labels) {
  try {
    for (const auto& [number, stream] : Streams()) {
      CPhonebookItem* item = AsItem(stream.get());
      if (item == nullptr || item->GetLabel().empty()) {
        continue;
      }
      const std::u16string label(item->GetLabel());
      std::u16string candidate = label;
      // Each try starts again from the original label. The labels "Home", "Home", "Home #2" become
      // "Home", "Home #2", "Home #2 #2", because the second item has already taken the third one's
      // label. The set may come in filled, and then its labels count as taken as well.
      for (unsigned counter = 2; labels.count(candidate) != 0; ++counter) {
        // The longest suffix is a blank, #, ten digits and the terminator, 13 bytes in all.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " #%u", counter);
        candidate = label;
        for (const char* at = suffix; *at != '\0'; ++at) {
          candidate.push_back(static_cast<char16_t>(*at));
        }
      }
      if (candidate != label) {
        item->SetLabel(candidate);
      }
      labels.insert(std::move(candidate));
    }
    return 0;
  } catch (const std::bad_alloc&) {
    ErrorLog("CPhonebook::SetToLabelsMap() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

CPhonebookItem* CPhonebook::FindEmptyInRun(DWORD* cursor) const {
  const auto& streams = Streams();
  DWORD expected = *cursor;
  // The binary search needs the ascending order of the streams. If the starting number is not in
  // use, the loop does not run and the cursor stays where it was.
  auto it = std::lower_bound(streams.begin(), streams.end(), expected,
                             [](const StreamSlot& slot, DWORD number) { return slot.first < number; });
  for (; it != streams.end() && it->first == expected; ++it, ++expected) {
    CPhonebookItem* item = AsItem(it->second.get());
    if (item != nullptr && item->IsEmpty()) {
      *cursor = expected;
      return item;
    }
    // Stops before the cursor would wrap from the highest number to 0.
    if (expected == 0xFFFFFFFFu) {
      break;
    }
  }
  *cursor = expected;
  return nullptr;
}

// Numbers behind a gap are not looked at. With streams 0 to 3 and 6 and a start of 2, the order is
// 2, 3, 0, 1, and an empty item 6 is not found.
CPhonebookItem* CPhonebook::FindEmptyItem(DWORD from) const {
  DWORD cursor = from;
  if (CPhonebookItem* item = FindEmptyInRun(&cursor); item != nullptr) {
    return item;
  }
  const auto& streams = Streams();
  for (auto it = streams.begin(); it != streams.end() && it->first < from; ++it) {
    CPhonebookItem* item = AsItem(it->second.get());
    if (item != nullptr && item->IsEmpty()) {
      return item;
    }
  }
  return nullptr;
}

// Counts along the ascending numbers until one differs: 0, 1, 3 gives 2, and a phonebook without
// streams gives 0.
DWORD CPhonebook::FindFreeNumber() const {
  DWORD expected = 0;
  for (const auto& [number, stream] : Streams()) {
    if (number != expected) {
      break;
    }
    ++expected;
  }
  return expected;
}

CPhonebookItem* CPhonebook::AddItemAt(DWORD number) {
  std::unique_ptr<CClassStream> stream = CreateStreamObject(number);
  auto* item = AsItem(stream.get());
  if (item == nullptr) {
    ErrorLog("Unable to add item into phonebook, error 0x%08X", ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  item->SetIndex(number + 1);
  // AddStream empties the pointer when it takes the item. `item` then still points to the object,
  // which the phonebook now owns.
  const DWORD code = AddStream(stream);
  if (code != 0 || stream) {
    // Not taken: out of memory, or the number was in use after all.
    const DWORD reported = code != 0 ? code : ERROR_VOR_GENERIC;
    ErrorLog("Unable to add item into phonebook, error 0x%08X", reported);
    if (stream) {
      (void)stream->FreeContent();
    }
    SetLastError(reported);
    return nullptr;
  }
  return item;
}

CPhonebookItem* CPhonebook::GetEmptyItem(DWORD from) {
  if (CPhonebookItem* item = FindEmptyItem(from); item != nullptr) {
    return item;
  }
  return AddItemAt(FindFreeNumber());
}

DWORD CPhonebook::MergeFrom(const CPhonebook& source, bool grow) {
  DWORD result = 0;
  std::vector<CClassStream*> sorted;
  if (const DWORD code = source.GetSortedStreams(sorted); code != 0) {
    ErrorLog("phbk.GetSortedStreams() failed with 0x%08X error", code);
    result = code;
  }
  // Everything before the cursor is filled: each search goes on where the last one stopped,
  // which finds the same item a search from 0 would.
  DWORD cursor = 0;
  for (CClassStream* stream : sorted) {
    const CPhonebookItem* from = AsItem(stream);
    if (from == nullptr || from->IsEmpty()) {
      continue;
    }
    // The cursor stays on the item found, not behind it. Once that item is filled the next search
    // steps over it; if the copy left it empty, it is offered again.
    CPhonebookItem* target = FindEmptyInRun(&cursor);
    if (target == nullptr) {
      if (!grow) {
        ErrorLog("Phonebook is full");
        result = ERROR_INSUFFICIENT_BUFFER;
        break;
      }
      // No empty item in the run from 0: the cursor stands on its end, the smallest free
      // number, which is where GetEmptyItem(0) would add one.
      target = AddItemAt(cursor);
      if (target == nullptr) {
        continue;
      }
    }
    // The index belongs to the position, not to the contact, so it is read before the copy and put
    // back afterwards.
    const DWORD index = target->GetIndex();
    if (const DWORD code = target->CopyFrom(*from, true); code != 0) {
      ErrorLog("pEmpty->Copy() failed with 0x%08X error", code);
      result = code;
    }
    target->SetIndex(index);
    MarkModified(*target);
  }
  // Copied items bring their master ids along under new stream numbers, so the old rings no longer
  // match.
  if (const DWORD code = RebuildMasterIdIndex(); code != 0) {
    result = code;
  }
  return result;
}

void CPhonebook::SetIndexBase(DWORD base) {
  for (const auto& [number, stream] : Streams()) {
    if (CPhonebookItem* item = AsItem(stream.get()); item != nullptr) {
      // With base 1, stream 0 gets index 1 and stream 4 gets index 5. Stream numbers do not
      // change, so the master-id index needs no rebuild.
      item->SetIndex(base + number);
    }
  }
}
