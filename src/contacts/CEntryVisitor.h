// Visitors over the kinds of entry parts. A part's Accept calls the operation of its own kind;
// the entry visitor also gets the type of the entry that holds the part.
#pragma once

#include "platform/win/WinTypes.h"

namespace newapi {

class CAccountEntryPart;
class CExtraEntryPart;
class CUnknownEntryPart;
class CAudioEntryPart;
class CPictureEntryPart;
class CAddressEntryPart;
class CDatetimeEntryPart;
class CTextEntryPart;
class CNumberEntryPart;

class CEntryVisitor {
public:
  virtual DWORD Visit(WORD type, CAccountEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CExtraEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CUnknownEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CAudioEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CPictureEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CAddressEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CDatetimeEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CTextEntryPart& part) = 0;
  virtual DWORD Visit(WORD type, CNumberEntryPart& part) = 0;

protected:
  ~CEntryVisitor() = default;
};

}  // namespace newapi
