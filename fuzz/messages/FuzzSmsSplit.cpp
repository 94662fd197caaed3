// Any UTF-16 text (the input's bytes as little-endian units): the plan never fails for texts
// this short, its parts give the text back in order, each part fits its size, no part
// separates a surrogate pair or an escape from its code, and the part parameters agree with
// the plan. The first byte also picks a message length for the split without a header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/messages/FuzzCheck.h"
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
    SMS_FUZZ_CHECK(text.size() > 255u * 66u);
    return;
  }
  SMS_FUZZ_CHECK(error == 0);
  const auto& parts = plan.GetParts();
  SMS_FUZZ_CHECK(!parts.empty() && parts.size() == plan.GetPartCount());
  SMS_FUZZ_CHECK(plan.GetHeaderLength() == (parts.size() == 1 ? 0 : 6));

  std::u16string joined;
  unsigned last = 0;
  for (DWORD i = 0; i < parts.size(); ++i) {
    const SmsTextPart& part = parts[i];
    SMS_FUZZ_CHECK(part.offset == joined.size());
    SMS_FUZZ_CHECK(part.offset + part.length <= text.size());
    SMS_FUZZ_CHECK(!SplitsSurrogatePair(text, part.offset));
    const std::u16string piece = text.substr(part.offset, part.length);
    joined += piece;
    unsigned length = static_cast<unsigned>(piece.size());
    if (!plan.IsUcs2()) {
      std::vector<BYTE> septets;
      SMS_FUZZ_CHECK(EncodeGsmSeptets(piece, septets));
      SMS_FUZZ_CHECK(DecodeGsmSeptets(septets) == piece);
      length = static_cast<unsigned>(septets.size());
    }
    SMS_FUZZ_CHECK(length <= plan.GetPartSize());
    last = length;

    SmsPartParameters parameters;
    SMS_FUZZ_CHECK(plan.GetPartParameters(i, parameters, FixedReference) == 0);
    SMS_FUZZ_CHECK(parameters.text == part);
    SMS_FUZZ_CHECK(parameters.dataCodingScheme == (plan.IsUcs2() ? 0x08 : 0x00));
    SMS_FUZZ_CHECK(parameters.headerLength == plan.GetHeaderLength());
    if (parameters.headerLength == 6) {
      SMS_FUZZ_CHECK(parameters.header[0] == 0x08 && parameters.header[1] == 0x04);
      SMS_FUZZ_CHECK(parameters.header[2] == 0x42 && parameters.header[3] == 0x42);
      SMS_FUZZ_CHECK(parameters.header[4] == parts.size() && parameters.header[5] == i + 1);
    }
  }
  SMS_FUZZ_CHECK(joined == text);
  SMS_FUZZ_CHECK(plan.GetLastPartLength() == last);
  SmsPartParameters beyond;
  SMS_FUZZ_CHECK(plan.GetPartParameters(plan.GetPartCount(), beyond) == ERROR_INVALID_PARAMETER);
}

void CheckSplitByLength(const std::u16string& text, DWORD messageLength) {
  std::vector<SmsTextPart> parts;
  const DWORD error = SplitSmsTextByLength(text, messageLength, parts);
  if (error != 0) {
    SMS_FUZZ_CHECK(error == ERROR_INVALID_PARAMETER && parts.empty());
    SMS_FUZZ_CHECK(messageLength <= 1);
    return;
  }
  std::u16string joined;
  for (const SmsTextPart& part : parts) {
    SMS_FUZZ_CHECK(part.offset == joined.size());
    SMS_FUZZ_CHECK(part.length >= 1 && part.length <= messageLength);
    SMS_FUZZ_CHECK(!SplitsSurrogatePair(text, part.offset));
    joined += text.substr(part.offset, part.length);
  }
  SMS_FUZZ_CHECK(joined == text);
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
