// One USSD request (class 0x0C008000, capability 3072): a tagged record behind the signature
// 0xDEAD056B. Items written, in this order:
//   tag 1  the request text, UTF-16LE without terminator (omitted when the text is empty)
//   tag 3  L = 4, the 32-bit value
//   tag 2  L = 8, the 64-bit value
#pragma once

#include <string>
#include <string_view>

#include "src/streams/CGenericClassStream.h"

inline constexpr DWORD USSD_SIGNATURE = 0xDEAD056Bu;
inline constexpr DWORD USSD_TAG_TEXT = 1;
inline constexpr DWORD USSD_TAG_VALUE64 = 2;
inline constexpr DWORD USSD_TAG_VALUE32 = 3;

class CUSSDStream : public CGenericClassStream {
public:
  static constexpr ULONGLONG kInitialValue64 = 0xFFFFFFFFFFFFFFFFull;
  static constexpr DWORD kInitialValue32 = 0;
  // A text of this many units or more is accepted but marks the record damaged.
  static constexpr DWORD kSuspiciousTextUnits = 10240;

  explicit CUSSDStream(DWORD streamId = 0) : CGenericClassStream(streamId, USSD_SIGNATURE) {}

  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;
  [[nodiscard]] bool IsEmpty() const override { return m_text.empty(); }
  // Reads one item. Length fields are read with ReadDWORD (its code is returned on failure).
  // The text takes L / 2 units (the odd byte of an odd L is skipped); a text of kSuspiciousTextUnits or more, or one cut short,
  // sets STREAM_FLAG_DAMAGED (what came is kept). The two values always take their full
  // width whatever their length field says (the field is not used), and a value cut short
  // sets STREAM_FLAG_DAMAGED and keeps the old value. Unknown tags are logged, flagged
  // STREAM_FLAG_UNKNOWN and their L bytes skipped.
  [[nodiscard]] DWORD ReadItem(CInputStream& input, DWORD tag) override;
  void Clear() override;

  [[nodiscard]] const std::u16string& GetText() const { return m_text; }
  // May throw std::bad_alloc like any string assignment.
  void SetText(std::u16string_view text) { m_text.assign(text); }
  [[nodiscard]] ULONGLONG GetValue64() const { return m_value64; }
  void SetValue64(ULONGLONG value) { m_value64 = value; }
  [[nodiscard]] DWORD GetValue32() const { return m_value32; }
  void SetValue32(DWORD value) { m_value32 = value; }

private:
  [[nodiscard]] DWORD ReadText(CInputStream& input, DWORD length);
  [[nodiscard]] DWORD ReadValue(CInputStream& input, DWORD width, ULONGLONG& value);
  [[nodiscard]] DWORD SkipUnknown(CInputStream& input, DWORD tag, DWORD length);
  [[nodiscard]] DWORD Encode(COutputStream& output) const;

  std::u16string m_text;
  ULONGLONG m_value64 = kInitialValue64;
  DWORD m_value32 = kInitialValue32;
};
