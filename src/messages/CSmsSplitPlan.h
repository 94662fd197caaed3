// How one message text goes out as SMS: its coding, the parts it is cut into, and the
// concatenation element that ties the parts together at the receiver.
//
// Analyse walks the whole text once. Text made only of characters of the GSM 7-bit default
// alphabet and its extension table (src/messages/GsmAlphabet.h) is counted in septets; any
// other character makes the whole text UCS-2, counted in UTF-16 units.
//
//   GSM, at most 160 septets      one part, part size 160, no header
//   GSM, more                     parts of at most 151 septets, header length 6
//   UCS-2, at most 70 units       one part, part size 70, no header
//   UCS-2, more                   parts of at most 66 units, header length 6
//
// Parts are cut so that every part really fits its size: an extension character (escape
// plus code) never straddles a cut, and a cut never separates a surrogate pair (the cut
// moves back one unit). Where such a character sits at a cut, a part holds one septet or
// unit less and the text may need one part more than its length alone suggests; the part
// count and last length always describe the parts as cut. Send each part's text range
// (GetParts, or the range in SmsPartParameters), never slices of part-size units.
//
// The count and lengths are 8-bit, as the concatenation element carries the count in one
// byte: a text of more than 255 parts is refused with 87 instead of being sent with a
// wrapped count.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/messages/SmsTextSplit.h"

// What one part needs besides its text: the data coding scheme and the user data header
// (the concatenation element without the header-length octet, as CRawSMS stores it).
struct SmsPartParameters {
  BYTE dataCodingScheme = 0;
  BYTE headerLength = 0;  // 0 or 6; bytes of `header` that are meaningful
  std::array<BYTE, 6> header{};
  SmsTextPart text;
};

// A fresh concatenation reference: the C run-time generator plus the millisecond tick plus
// one, never 0.
[[nodiscard]] WORD NewConcatenationReference();

class CSmsSplitPlan {
public:
  static constexpr BYTE kGsmSinglePartSize = 160;
  static constexpr BYTE kGsmPartSize = 151;
  static constexpr BYTE kUcs2SinglePartSize = 70;
  static constexpr BYTE kUcs2PartSize = 66;
  static constexpr BYTE kConcatenationHeaderLength = 6;
  static constexpr DWORD kMaxParts = 255;
  static constexpr BYTE kDcsGsm = 0x00;
  static constexpr BYTE kDcsUcs2 = 0x08;

  using ReferenceSource = WORD (*)();

  // Plans `text` and resets the reference to 0. An empty text is one empty GSM part.
  // Returns 0; 87 when the text needs more than 255 parts (logged "Text of %u characters
  // needs more than 255 SMS parts"): the plan then has no parts, but its part size still
  // tells the coding, for a sender that does not concatenate. 8 when memory runs out.
  [[nodiscard]] DWORD Analyse(std::u16string_view text);

  // Parameters of part `index` (0-based). 87 and nothing changed when `index` is not below
  // the part count. With a header, the first call picks the reference from `newReference`
  // (a 0 from it becomes 1: 0 means "not chosen yet", and a second pick would give the
  // parts of one message different references); later calls reuse it.
  [[nodiscard]] DWORD GetPartParameters(DWORD index, SmsPartParameters& parameters,
                                        ReferenceSource newReference = NewConcatenationReference);

  [[nodiscard]] BYTE GetPartSize() const { return m_partSize; }
  [[nodiscard]] BYTE GetPartCount() const { return m_partCount; }
  [[nodiscard]] BYTE GetLastPartLength() const { return m_lastPartLength; }
  [[nodiscard]] BYTE GetHeaderLength() const { return m_headerLength; }
  [[nodiscard]] WORD GetReference() const { return m_reference; }
  [[nodiscard]] bool IsUcs2() const { return m_partSize != 0 && m_partSize <= kUcs2SinglePartSize; }
  // 0x08 for UCS-2, 0x00 for GSM text.
  [[nodiscard]] BYTE GetDataCodingScheme() const { return IsUcs2() ? kDcsUcs2 : kDcsGsm; }
  [[nodiscard]] const std::vector<SmsTextPart>& GetParts() const { return m_parts; }

private:
  enum class Coding { kGsm, kUcs2, kTooLong };

  void Reset();
  [[nodiscard]] Coding PlanGsm(std::u16string_view text);
  [[nodiscard]] bool PlanUcs2(std::u16string_view text);

  BYTE m_partSize = 0;
  BYTE m_partCount = 0;
  BYTE m_lastPartLength = 0;
  BYTE m_headerLength = 0;
  WORD m_reference = 0;
  std::vector<SmsTextPart> m_parts;
};
