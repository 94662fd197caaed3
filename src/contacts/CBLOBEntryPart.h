// Base of the byte-string kinds: picture, audio, extra and unknown (hint) values.
//
// The bytes are a shared immutable string (SharedBytes.h): copies, clones and Assign share
// it, and every change installs another string. Neither Clear nor Assign changes the modified
// state of these kinds.
#pragma once

#include <utility>

#include "src/contacts/CEntryPart.h"
#include "src/contacts/SharedBytes.h"

class CRawItemPart;

namespace newapi {

class CBLOBEntryPart : public CEntryPart {
public:
  // Drops the bytes (they live on in any part that shares them).
  void Clear() override { m_data = EmptyBytes(); }
  [[nodiscard]] bool IsEmpty() const override { return m_data->empty(); }

  // Takes a copy of the bytes of a classic BLOB part (a picture part is one): a new string,
  // empty when the part has no data. The modified state stays. 0, or 87 when the part holds
  // no bytes (is not a CBLOBPart).
  [[nodiscard]] virtual DWORD ReadItemPart(const CRawItemPart& part);
  // Stores the bytes into a classic BLOB part; nothing happens for an empty value. 0, the
  // part's code for its data (8 when memory runs out), or 87 when it is not a CBLOBPart.
  [[nodiscard]] virtual DWORD WriteItemPart(CRawItemPart& part) const;

  [[nodiscard]] const CSharedBytes& GetData() const { return m_data; }
  [[nodiscard]] const CByteString& GetBytes() const { return *m_data; }
  // Shares `data`; null stands for no bytes.
  void SetData(CSharedBytes data) { m_data = data ? std::move(data) : EmptyBytes(); }

protected:
  CBLOBEntryPart() = default;
  CBLOBEntryPart(const CBLOBEntryPart&) = default;

  // The byte comparison every kind's IsEqual ends with.
  [[nodiscard]] bool SameBytes(const CBLOBEntryPart& other) const {
    return m_data == other.m_data || *m_data == *other.m_data;
  }

private:
  CSharedBytes m_data = EmptyBytes();
};

}  // namespace newapi
