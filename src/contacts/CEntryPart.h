// The value object of one contact entry.
//
// Every kind of value (text, number, date, address, account and the byte-string kinds) is a
// class of its own below CEntryPart; the entry's type code decides the kind by its format
// (type & 0xFF00). Parts compare, copy their value from each other, clone, clear, render as
// display text and dispatch to visitors by kind, and they track whether their value changed
// since the last SetModified(false).
//
// Copying a value between kinds: Assign copies only from a part of the same format (the
// address kind clears itself first, see CAddressEntryPart); from any other part it leaves the
// value as it is.
#pragma once

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

namespace newapi {

class CEntryVisitor;
class CEntryPartVisitor;

class CEntryPart {
public:
  virtual ~CEntryPart() = default;
  CEntryPart& operator=(const CEntryPart&) = delete;

  // The format of the value (PBN_FORMAT_*): a date part answers the format it was made for.
  [[nodiscard]] virtual WORD GetFormat() const = 0;
  virtual void Clear() = 0;
  [[nodiscard]] virtual bool IsEmpty() const = 0;
  [[nodiscard]] virtual bool IsModified() const { return m_modified; }
  virtual void SetModified(bool modified) { m_modified = modified; }
  virtual void Assign(const CEntryPart& other) = 0;
  [[nodiscard]] virtual bool IsEqual(const CEntryPart& other) const = 0;
  // Calls the visitor's operation for this part's kind and returns its result; the typed
  // form passes the entry's type on.
  virtual DWORD Accept(WORD type, CEntryVisitor& visitor) = 0;
  virtual DWORD Accept(CEntryPartVisitor& visitor) = 0;
  // The value as the user reads it; empty for the byte-string kinds.
  [[nodiscard]] virtual std::u16string GetText() const { return {}; }
  // A new part of the same kind with the same value and modified state.
  [[nodiscard]] virtual std::unique_ptr<CEntryPart> Clone() const = 0;

protected:
  CEntryPart() = default;
  CEntryPart(const CEntryPart&) = default;

  // Records that the value changed, without forgetting an earlier change.
  void NoteChange(bool changed) { m_modified = m_modified || changed; }

private:
  bool m_modified = false;
};

}  // namespace newapi
