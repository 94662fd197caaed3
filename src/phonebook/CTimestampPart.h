// A point in time of a call-list entry (record format 0x0300): 4 bytes, a 32-bit time_t
// (seconds since 1970-01-01 UTC), 0xFFFFFFFF meaning none. It belongs to a number part of
// the same item (the number that was called or that called), which it shows as its value.
#pragma once

#include "src/phonebook/CNumberPart.h"

inline constexpr DWORD kNoTimestamp = 0xFFFFFFFFu;
inline constexpr UINT IDS_PART_TIMESTAMP = 13048;

class CTimestampPart : public CRawItemPart {
public:
  // `number` is a part of the same item or null; it is not owned.
  CTimestampPart(CRawPhonebookItem* owner, WORD type, const CNumberPart* number, DWORD time)
      : CRawItemPart(owner, type), m_number(number), m_time(time) {}
  // A decoded part in its item's block.
  CTimestampPart(CRawPhonebookItem* owner, WORD type, InBlock placed, const CNumberPart* number, DWORD time) noexcept
      : CRawItemPart(owner, type, placed), m_number(number), m_time(time) {}

  // Column 2: the bound number's text, string 13048 when that is empty. Column 3: the time
  // ("%x %X" above one day's seconds, "%X" below), as column 2 when there is none.
  void GetColumnText(int column, std::u16string& text, const IStringResources& strings) const override;
  // The bound number's text; empty when unbound.
  [[nodiscard]] std::u16string GetValue() const override;
  // 8.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  [[nodiscard]] bool IsEmpty() const override { return false; }

  [[nodiscard]] const CNumberPart* GetNumberPart() const { return m_number; }
  [[nodiscard]] DWORD GetTime() const { return m_time; }
  // A different time marks the part modified.
  void SetTime(DWORD time);

  // Only the item calls this: when the bound number leaves the item, the timestamp must not
  // keep pointing at it.
  void Unbind() { m_number = nullptr; }

private:
  const CNumberPart* m_number;
  DWORD m_time;
};
