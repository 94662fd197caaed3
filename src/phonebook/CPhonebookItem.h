// The item a phonebook container makes for every stream of its class: the raw item plus the
// conversions driven by a class's parameters, which the parameter code adds.
#pragma once

#include "src/phonebook/CRawPhonebookItem.h"

class CPhonebookItem : public CRawPhonebookItem {
public:
  explicit CPhonebookItem(DWORD streamId = 0) : CRawPhonebookItem(streamId) {}

  // One pointer the phonebook code may attach to the item; not owned, null after
  // construction.
  [[nodiscard]] void* GetContext() const { return m_context; }
  void SetContext(void* context) { m_context = context; }

private:
  void* m_context = nullptr;
};
