// The item a phonebook container makes for every stream of its class: the raw item plus the
// conversions driven by a class's parameters, which the parameter code adds.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/ItemParameters.h"

class IPhonebookFilter;

class CPhonebookItem : public CRawPhonebookItem {
public:
  explicit CPhonebookItem(DWORD streamId = 0) : CRawPhonebookItem(streamId) {}

  // A new item for the stream of `streamId` decoded from `input`: what the item's
  // constructor and then ProcessStream give (same result in `code`), in one heap block for
  // a common entry (CRawPhonebookItem::DecodeNew). Null only when memory runs out (code 8).
  // Inline, so that decoding needs none of the parameter code.
  [[nodiscard]] static std::unique_ptr<CPhonebookItem> MakeDecoded(DWORD streamId, CInputStream& input,
                                                                   CMemBuffer& buffer, DWORD& code) {
    const ConstructAt construct = [](void* place, DWORD id) -> CRawPhonebookItem* {
      return ::new (place) CPhonebookItem(id);
    };
    return std::unique_ptr<CPhonebookItem>(
        static_cast<CPhonebookItem*>(DecodeNew(sizeof(CPhonebookItem), construct, streamId, input, buffer, code)));
  }

  // One pointer the phonebook code may attach to the item; not owned, null after
  // construction.
  [[nodiscard]] void* GetContext() const { return m_context; }
  void SetContext(void* context) { m_context = context; }

  // The parameter conversions and the list rows of this item; each is the free function of
  // ItemParameters.h or ItemFilter.h applied to the item, with its contract and results.
  [[nodiscard]] DWORD ApplyParameters(CPhonebookParameters& parameters, CTypeMapping& table,
                                      SetAsideParts& setAside, DWORD& flags);
  [[nodiscard]] DWORD CheckLimits(CPhonebookParameters& parameters, CTypeMapping& table,
                                  DWORD& flags) const;
  [[nodiscard]] DWORD Filter(std::vector<CRawItemPart*>& rows, const IPhonebookFilter& filter,
                             bool includeExtras) const;

private:
  void* m_context = nullptr;
};
