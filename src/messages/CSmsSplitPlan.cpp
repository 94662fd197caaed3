/*
 * Cuts a text into SMS parts and builds the concatenation header each part carries. Analyse tries
 * the GSM walk first and falls back to the UCS-2 walk over the whole text when a character has no
 * GSM code. Both walks fill the same part list and size fields, which GetPartParameters then
 * reads, so Analyse has to run before it. The reference is picked only when a part with a header
 * is first requested, and is kept until the next Analyse.
 */
#include "src/messages/CSmsSplitPlan.h"

#include <chrono>
#include <cstdlib>
#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/messages/GsmAlphabet.h"

WORD NewConcatenationReference() {
  // The millisecond tick spreads references of processes whose generators were never seeded.
  const auto tickMs = static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
  const auto reference = static_cast<WORD>(static_cast<DWORD>(std::rand()) + tickMs + 1u);
  return reference != 0 ? reference : 1;
}

void CSmsSplitPlan::Reset() {
  m_partSize = 0;
  m_partCount = 0;
  m_lastPartLength = 0;
  m_headerLength = 0;
  m_reference = 0;
  m_parts.clear();
}

// Packs the text into parts of kGsmPartSize septets while it counts, so a text that turns
// out longer than one message needs no second walk.
CSmsSplitPlan::Coding CSmsSplitPlan::PlanGsm(std::u16string_view text) {
  std::size_t septets = 0;
  std::size_t partStart = 0;
  unsigned partSeptets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned cost = GsmSeptetCost(text[i]);
    if (cost == 0) {
      // Parts already cut stay in the list here; PlanUcs2 clears them before it starts again from
      // the first unit.
      return Coding::kUcs2;
    }
    septets += cost;
    // The cut falls before the character that does not fit. With 150 septets in the part, a
    // two-septet character would make 152, so the part closes at 150 and the character opens the
    // next one.
    if (partSeptets + cost > kGsmPartSize) {
      if (m_parts.size() + 1 >= kMaxParts) {
        // This cut starts part 256 at the least. A UCS-2 character further on cannot make
        // the text fit either: 255 UCS-2 parts hold fewer units than these GSM parts do.
        return Coding::kTooLong;
      }
      m_parts.push_back({static_cast<DWORD>(partStart), static_cast<DWORD>(i - partStart)});
      partStart = i;
      partSeptets = 0;
    }
    partSeptets += cost;
  }
  // The loop cuts at 151 even when one message is enough. For 155 one-septet characters it has
  // stored a part of 151, which assign replaces with a single part of 155.
  if (septets <= kGsmSinglePartSize) {
    m_parts.assign(1, {0, static_cast<DWORD>(text.size())});
    m_partSize = kGsmSinglePartSize;
    m_lastPartLength = static_cast<BYTE>(septets);
    m_headerLength = 0;
  } else {
    m_parts.push_back({static_cast<DWORD>(partStart), static_cast<DWORD>(text.size() - partStart)});
    m_partSize = kGsmPartSize;
    m_lastPartLength = static_cast<BYTE>(partSeptets);
    m_headerLength = kConcatenationHeaderLength;
  }
  m_partCount = static_cast<BYTE>(m_parts.size());
  return Coding::kGsm;
}

bool CSmsSplitPlan::PlanUcs2(std::u16string_view text) {
  m_parts.clear();
  if (text.size() <= kUcs2SinglePartSize) {
    m_parts.assign(1, {0, static_cast<DWORD>(text.size())});
    m_partSize = kUcs2SinglePartSize;
    m_partCount = 1;
    m_lastPartLength = static_cast<BYTE>(text.size());
    m_headerLength = 0;
    return true;
  }
  std::size_t position = 0;
  while (position < text.size()) {
    // Tested only while text remains, so a text that ends exactly with part 255 is still accepted.
    if (m_parts.size() == kMaxParts) {
      return false;
    }
    std::size_t length = std::min<std::size_t>(text.size() - position, kUcs2PartSize);
    // If a pair occupies units 65 and 66, the first part takes 65 units and the next starts with
    // the whole pair.
    if (SplitsSurrogatePair(text, position + length)) {
      --length;
    }
    m_parts.push_back({static_cast<DWORD>(position), static_cast<DWORD>(length)});
    position += length;
  }
  m_partSize = kUcs2PartSize;
  m_partCount = static_cast<BYTE>(m_parts.size());
  m_lastPartLength = static_cast<BYTE>(m_parts.back().length);
  m_headerLength = kConcatenationHeaderLength;
  return true;
}

DWORD CSmsSplitPlan::Analyse(std::u16string_view text) {
  Reset();
  try {
    Coding coding = PlanGsm(text);
    if (coding == Coding::kUcs2 && !PlanUcs2(text)) {
      coding = Coding::kTooLong;
    }
    switch (coding) {
      case Coding::kGsm:
      case Coding::kUcs2:
        return 0;
      case Coding::kTooLong: {
        // Keep telling the coding: a UCS-2 character may lie beyond where the GSM walk
        // stopped, so look for one.
        bool gsm = true;
        for (char16_t unit : text) {
          if (GsmSeptetCost(unit) == 0) {
            gsm = false;
            break;
          }
        }
        // Drops the parts cut before the limit was hit. The part size set next keeps IsUcs2
        // correct: 151 is above its limit of 70, 66 is not.
        Reset();
        m_partSize = gsm ? kGsmPartSize : kUcs2PartSize;
        ErrorLog("Text of %u characters needs more than 255 SMS parts",
                 static_cast<unsigned>(std::min<std::size_t>(text.size(), 0xFFFFFFFFu)));
        return ERROR_INVALID_PARAMETER;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    Reset();
    VOR_LOG_ALLOC_FAILURE(kMaxParts * sizeof(SmsTextPart));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD CSmsSplitPlan::GetPartParameters(DWORD index, SmsPartParameters& parameters,
                                       ReferenceSource newReference) {
  // After a failed Analyse the part count is 0, so this refuses every index.
  if (index >= m_partCount) {
    return ERROR_INVALID_PARAMETER;
  }
  SmsPartParameters result;
  result.dataCodingScheme = GetDataCodingScheme();
  result.text = m_parts[index];
  if (m_headerLength == kConcatenationHeaderLength) {
    if (m_reference == 0) {
      const WORD reference = newReference != nullptr ? newReference() : NewConcatenationReference();
      m_reference = reference != 0 ? reference : 1;
    }
    // Concatenated short messages, 16-bit reference: identifier 0x08, length 4.
    result.header = {0x08,
                     0x04,
                     static_cast<BYTE>(m_reference >> 8),
                     static_cast<BYTE>(m_reference),
                     m_partCount,
                     static_cast<BYTE>(index + 1)};
    // For reference 0x1234 and index 1 of 3 parts, the header bytes are 08 04 12 34 03 02.
    result.headerLength = kConcatenationHeaderLength;
  }
  parameters = result;
  return 0;
}
