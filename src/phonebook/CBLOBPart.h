// Opaque bytes: hints (record format 0xFF00: group, picture, ring tone, voice dial, ...), the
// master identifier 0xFE05, and an account record too short to be one (0xFE06). The record's
// data are the bytes themselves.
#pragma once

#include <cstddef>
#include <memory>

#include "src/phonebook/CRawItemPart.h"

inline constexpr UINT IDS_PART_HINT_GROUP = 13050;
inline constexpr UINT IDS_PART_HINT_PICTURE = 13051;
inline constexpr UINT IDS_PART_HINT_RINGTONE = 13052;
inline constexpr UINT IDS_PART_HINT_VOICEDIAL = 13053;
inline constexpr UINT IDS_PART_BINARY = 13178;

class CBLOBPart : public CRawItemPart {
public:
  CBLOBPart(CRawPhonebookItem* owner, WORD type) : CRawItemPart(owner, type) {}

  // Releases the bytes.
  DWORD Free() override;
  // Column 2: a resource string chosen by the type (13050 to 13053 for the hints 0xFF01 to
  // 0xFF04, 13051 for a picture, 13178 for 0xFFFF); any other type logs
  // "*: Unknown item type: 0x%04X...\n" and shows 13178. Columns above 2 leave the text as
  // it was.
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  // The bytes read as UTF-16LE up to the first zero unit or the end of the data (whole units
  // only); empty without data.
  [[nodiscard]] std::u16string GetValue() const override;
  // 4 + size.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  [[nodiscard]] bool IsEmpty() const override { return false; }

  // Replaces the data with a copy of `size` bytes and marks the part modified. When memory
  // runs out it logs "*: Unable to allocate %d bytes for BLOB buffer!!!\n", leaves the part
  // without data and returns 8.
  [[nodiscard]] DWORD SetData(const BYTE* data, DWORD size);

  [[nodiscard]] const BYTE* GetData() const { return m_data.get(); }
  [[nodiscard]] DWORD GetSize() const { return m_size; }

private:
  std::unique_ptr<BYTE[]> m_data;
  DWORD m_size = 0;
};
