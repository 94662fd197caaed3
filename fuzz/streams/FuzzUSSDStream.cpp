// USSD records: decode, encode what was decoded, decode again. The re-encoded record must
// decode cleanly to the same content whatever the first decode met.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/win/WinError.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CUSSDStream.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

bool SameContent(const CUSSDStream& a, const CUSSDStream& b) {
  return a.GetText() == b.GetText() && a.GetValue32() == b.GetValue32() &&
         a.GetValue64() == b.GetValue64();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CInputMemStream input(data, static_cast<DWORD>(size));
  CUSSDStream first;
  const DWORD code = first.ProcessStream(input);
  // From memory only bad data can end a decode: a foreign signature or a cut-short length.
  FUZZ_CHECK(code == 0 || code == ERROR_READ_FAULT || code == ERROR_VOR_GENERIC);

  const std::vector<BYTE> bytes(data, data + size);
  streams_test::CSeamInputStream pieces(bytes, size == 0 ? 0 : data[0] % (size + 1));
  CUSSDStream seamed;
  FUZZ_CHECK(seamed.ProcessStream(pieces) == code);
  FUZZ_CHECK(SameContent(first, seamed) && first.GetFlags() == seamed.GetFlags());

  COutputGrowableStream output;
  FUZZ_CHECK(first.CreateStream(output) == 0);
  FUZZ_CHECK(first.GetStreamSize() == output.GetSize());

  CInputMemStream again(output.GetData().data(), output.GetSize());
  CUSSDStream second;
  FUZZ_CHECK(second.ProcessStream(again) == 0);
  const bool longText = first.GetText().size() >= CUSSDStream::kSuspiciousTextUnits;
  FUZZ_CHECK(second.GetFlags() == (longText ? STREAM_FLAG_DAMAGED : 0));
  FUZZ_CHECK(again.GetRemaining() == 0);
  FUZZ_CHECK(SameContent(first, second));
  return 0;
}
