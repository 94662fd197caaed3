// The part-only visitor: as CEntryVisitor, without the entry's type.
#pragma once

#include "platform/win/WinTypes.h"
#include "src/contacts/CEntryVisitor.h"

namespace newapi {

// Receives a value by its concrete kind: the part's Accept picks the overload and hands back its
// result. All nine overloads are pure, so a concrete visitor must handle every kind.
class CEntryPartVisitor {
public:
  virtual DWORD Visit(CAccountEntryPart& part) = 0;
  virtual DWORD Visit(CExtraEntryPart& part) = 0;
  virtual DWORD Visit(CUnknownEntryPart& part) = 0;
  virtual DWORD Visit(CAudioEntryPart& part) = 0;
  virtual DWORD Visit(CPictureEntryPart& part) = 0;
  virtual DWORD Visit(CAddressEntryPart& part) = 0;
  virtual DWORD Visit(CDatetimeEntryPart& part) = 0;
  virtual DWORD Visit(CTextEntryPart& part) = 0;
  virtual DWORD Visit(CNumberEntryPart& part) = 0;

protected:
  // Protected and non-virtual: visitors cannot be deleted through this interface.
  ~CEntryPartVisitor() = default;
};

}  // namespace newapi
