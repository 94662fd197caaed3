// Any UTF-16 text (the input's bytes as little-endian units): the plan never fails for texts
// this short, its parts give the text back in order, each part fits its size, no part
// separates a surrogate pair or an escape from its code, and the part parameters agree with
// the plan. The first byte also picks a message length for the split without a header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/win/WinError.h"
#include "src/messages/CSmsSplitPlan.h"
#include "src/messages/GsmAlphabet.h"
#include "src/messages/SmsTextSplit.h"

namespace {

WORD FixedReference() { return 0x4242; }

void CheckPlan(const std::u16string& text) {
  CSmsSplitPlan plan;
  const DWORD error = plan.Analyse(text);
  if (error == ERROR_INVALID_PARAMETER) {
    FUZZ_CHECK(text.size() > 255u * 66u);
    return;
  }
  FUZZ_CHECK(error == 0);
  const auto& parts = plan.GetParts();
  FUZZ_CHECK(!parts.empty() && parts.size() == plan.GetPartCount());
  FUZZ_CHECK(plan.GetHeaderLength() == (parts.size() == 1 ? 0 : 6));

  std::u16string joined;
  unsigned last = 0;
  for (DWORD i = 0; i < parts.size(); ++i) {
    const SmsTextPart& part = parts[i];
    FUZZ_CHECK(part.offset == joined.size());
    FUZZ_CHECK(part.offset + part.length <= text.size());
    FUZZ_CHECK(!SplitsSurrogatePair(text, part.offset));
    const std::u16string piece = text.substr(part.offset, part.length);
    joined += piece;
    unsigned length = static_cast<unsigned>(piece.size());
    if (!plan.IsUcs2()) {
      std::vector<BYTE> septets;
      FUZZ_CHECK(EncodeGsmSeptets(piece, septets));
      FUZZ_CHECK(DecodeGsmSeptets(septets) == piece);
      length = static_cast<unsigned>(septets.size());
    }
    FUZZ_CHECK(length <= plan.GetPartSize());
    last = length;

    SmsPartParameters parameters;
    FUZZ_CHECK(plan.GetPartParameters(i, parameters, FixedReference) == 0);
    FUZZ_CHECK(parameters.text == part);
    FUZZ_CHECK(parameters.dataCodingScheme == (plan.IsUcs2() ? 0x08 : 0x00));
    FUZZ_CHECK(parameters.headerLength == plan.GetHeaderLength());
    if (parameters.headerLength == 6) {
      FUZZ_CHECK(parameters.header[0] == 0x08 && parameters.header[1] == 0x04);
      FUZZ_CHECK(parameters.header[2] == 0x42 && parameters.header[3] == 0x42);
      FUZZ_CHECK(parameters.header[4] == parts.size() && parameters.header[5] == i + 1);
    }
  }
  FUZZ_CHECK(joined == text);
  FUZZ_CHECK(plan.GetLastPartLength() == last);
  SmsPartParameters beyond;
  FUZZ_CHECK(plan.GetPartParameters(plan.GetPartCount(), beyond) == ERROR_INVALID_PARAMETER);
}

void CheckSplitByLength(const std::u16string& text, DWORD messageLength) {
  std::vector<SmsTextPart> parts;
  const DWORD error = SplitSmsTextByLength(text, messageLength, parts);
  if (error != 0) {
    FUZZ_CHECK(error == ERROR_INVALID_PARAMETER && parts.empty());
    FUZZ_CHECK(messageLength <= 1);
    return;
  }
  std::u16string joined;
  for (const SmsTextPart& part : parts) {
    FUZZ_CHECK(part.offset == joined.size());
    FUZZ_CHECK(part.length >= 1 && part.length <= messageLength);
    FUZZ_CHECK(!SplitsSurrogatePair(text, part.offset));
    joined += text.substr(part.offset, part.length);
  }
  FUZZ_CHECK(joined == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const DWORD messageLength = data[0];
  std::u16string text;
  text.reserve((size - 1) / 2);
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  CheckPlan(text);
  CheckSplitByLength(text, messageLength);
  return 0;
}
