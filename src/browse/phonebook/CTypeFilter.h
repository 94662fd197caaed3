// The part types the browse dialog lists, chosen by the flags of the caller's browse block:
// numbers (single pick or SHELLPB_NUMBERS), the four e-mail types (SHELLPB_EMAILS), notes
// (SHELLPB_NOTES). Nothing else is listed.
#pragma once

#include "src/browse/phonebook/CPhonebookFilter.h"

class CTypeFilter final : public CPhonebookFilter::CTypeFilter {
public:
  explicit CTypeFilter(DWORD flags) : m_flags(flags) {}

  [[nodiscard]] bool Accept(WORD type) const override;
  [[nodiscard]] DWORD GetFlags() const { return m_flags; }

private:
  DWORD m_flags;
};
