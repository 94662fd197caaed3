// A phonebook class (capability 256) in memory: one CPhonebookItem per stream, an index of
// the items that share a master identifier, and the phonebook-wide operations: the filter
// pass that makes the rows of the phonebook list, applying a class's parameters to every item
// (with overflow into further entries and trimming to the class's positions), unique labels,
// merging another phonebook into free positions, finding or making empty items.
//
// Stream numbers are the device's stream ids; an item's index (its position) is normally its
// stream number plus the parameters' item base. A phonebook is used by one thread at a time;
// the filter pass may be stopped from another thread through its cancel flag.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/device/CStreamCounter.h"
#include "src/phonebook/CClass.h"
#include "src/phonebook/CMasterIdIndex.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CTypeMapping.h"

class CPhonebookNameIndex;
class CPhonebookParameters;
class IPhonebookFilter;

class CPhonebook : public CClass {
public:
  using LabelMap = std::unordered_set<std::u16string>;

  CPhonebook();
  ~CPhonebook() override;

  // Rebuilds the master-id index.
  void OnReadComplete() override;
  // Empties the phonebook and its index.
  DWORD FreeContent() override;
  // A new item with that stream number; null when memory runs out.
  [[nodiscard]] std::unique_ptr<CClassStream> CreateStreamObject(DWORD streamNumber) override;
  // The item made and decoded in one step (CPhonebookItem::MakeDecoded).
  [[nodiscard]] std::unique_ptr<CClassStream> ReadStreamObject(DWORD streamNumber, CInputStream& input,
                                                               CMemBuffer& scratch, DWORD& code) override;

  // The rows of the phonebook list: every item the filter's item test accepts, in ascending
  // stream-number order, gives its rows (FilterItem, extras left out), and the rows of each
  // item are put into row order (PhonebookRowOrder.h). The rows of one item stand together,
  // so the list can group them. A failing item is logged and the pass goes on. When `cancel`
  // becomes set the pass stops, `rows` is emptied and 11006 returned.
  [[nodiscard]] DWORD Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                             const std::atomic<bool>* cancel) const;
  // The same rows with the items in name order instead (CPhonebookNameIndex::Filter):
  // ascending by folded display name, or descending; equal names in stream-number order.
  // The folded names and the order are kept between passes and prepared again only for
  // entries that changed, so a pass per keystroke of a search costs a walk, not a sort.
  // Passes from two threads at once take turns.
  [[nodiscard]] DWORD FilterByName(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter, bool ascending,
                                   const std::atomic<bool>* cancel) const;
  // The items in the name order of FilterByName, ascending.
  [[nodiscard]] std::vector<const CPhonebookItem*> GetNameOrder() const;

  // Converts every item for the class described by `parameters`: fills the type mapping from
  // all items first (hint parts are dropped unless `keepHints`), then applies the parameters
  // item by item; parts that find no room move on into the next empty item (made when there
  // is none), which takes the label and names along. With a known stream count the phonebook
  // is filled up to it, and a class that cannot grow is compacted and trimmed to it. Labels
  // are made unique when the class wants no two alike. `flags` gets the APPLY_* results of
  // the application. Returns the last code met; every item is attempted.
  [[nodiscard]] DWORD ApplyParameters(const CPhonebookParameters& parameters, const CStreamCounter& counter,
                                      DWORD& flags, bool keepHints);
  // Copies every item of `source` that is not empty into an empty item of this phonebook; a
  // target keeps its index. Without `grow` a phonebook without empty items ends the merge
  // with "Phonebook is full" and 122 (what was merged stays); with it new items are made.
  [[nodiscard]] DWORD MergeFrom(const CPhonebook& source, bool grow);
  // Every item's index becomes base + its stream number (a changed index marks it modified).
  void SetIndexBase(DWORD base);

  // The first empty item among the consecutive stream numbers from `from` upward, else among
  // the existing numbers 0 to from - 1; null when there is none.
  [[nodiscard]] CPhonebookItem* FindEmptyItem(DWORD from) const;
  // FindEmptyItem, else a new item under the smallest unused stream number (index = that
  // number + 1). Null when it cannot be added ("Unable to add item into phonebook, error
  // 0x%08X"; the last error then holds the code).
  [[nodiscard]] CPhonebookItem* GetEmptyItem(DWORD from);
  // Gives every label that is in `labels` already a suffix " #2", " #3", ... until it is not,
  // and enters it; items are taken in stream-number order. Empty labels are left alone (they
  // mark empty positions, not names). Out of memory: "CPhonebook::SetToLabelsMap() ran out of
  // memory", 8.
  [[nodiscard]] DWORD UniqueLabels(LabelMap& labels);

  // The item under that stream number, or null.
  [[nodiscard]] CPhonebookItem* GetItem(DWORD streamNumber) const;
  [[nodiscard]] const CMasterIdIndex& GetMasterIdIndex() const { return m_masterIds; }
  // The type mapping of the last ApplyParameters.
  [[nodiscard]] const CTypeMapping& GetTypeMapping() const { return m_mapping; }
  // Re-reads the master ids of all items into the index. 0 or 8.
  [[nodiscard]] DWORD RebuildMasterIdIndex();

private:
  // Steps of ApplyParameters.
  [[nodiscard]] DWORD FillMapping(const CPhonebookParameters& parameters, bool keepHints);
  [[nodiscard]] DWORD ApplyToItems(const CPhonebookParameters& parameters, DWORD& flags);
  [[nodiscard]] DWORD FitToCount(const CPhonebookParameters& parameters, const CStreamCounter& counter, DWORD& flags);
  // Moves non-empty items down into empty positions of the consecutive run from 0.
  void Compact(DWORD itemBase);
  // The first empty item of the consecutive run from `*cursor`; *cursor becomes where the
  // search stopped, so a caller that fills what it finds can search on from there.
  [[nodiscard]] CPhonebookItem* FindEmptyInRun(DWORD* cursor) const;
  // A new empty item under that (unused) number with index number + 1; null after logging
  // "Unable to add item into phonebook, error 0x%08X" with the code in the last error.
  [[nodiscard]] CPhonebookItem* AddItemAt(DWORD number);
  // The smallest stream number not in use.
  [[nodiscard]] DWORD FindFreeNumber() const;

  CMasterIdIndex m_masterIds;
  CTypeMapping m_mapping;
  // Made by the first pass in name order; what it prepared stays until entries change.
  mutable std::mutex m_nameIndexLock;
  mutable std::unique_ptr<CPhonebookNameIndex> m_nameIndex;
};
