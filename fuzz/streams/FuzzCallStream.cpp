// Call records: decode, encode, decode again. A memory source never fails, so every decode
// must succeed (damage is a flag, not a code), and the re-encoded record must read back
// whole and equal, with the size the record announces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "src/streams/CCallStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

bool SameFields(const CCallStream& a, const CCallStream& b) {
  return a.GetSessionId() == b.GetSessionId() && a.GetCallState() == b.GetCallState() &&
         a.GetStartTime() == b.GetStartTime() && a.GetEndTime() == b.GetEndTime() &&
         a.GetNumber() == b.GetNumber();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CInputMemStream input(data, static_cast<DWORD>(size));
  CCallStream first;
  FUZZ_CHECK(first.ProcessStream(input) == 0);

  // The same bytes handed out in two pieces must decode the same.
  const std::vector<BYTE> bytes(data, data + size);
  streams_test::CSeamInputStream pieces(bytes, size == 0 ? 0 : data[0] % (size + 1));
  CCallStream seamed;
  FUZZ_CHECK(seamed.ProcessStream(pieces) == 0);
  FUZZ_CHECK(SameFields(first, seamed) && first.GetFlags() == seamed.GetFlags());

  COutputGrowableStream output;
  FUZZ_CHECK(first.CreateStream(output) == 0);
  FUZZ_CHECK(first.GetStreamSize() == output.GetSize());

  CInputMemStream again(output.GetData().data(), output.GetSize());
  CCallStream second;
  FUZZ_CHECK(second.ProcessStream(again) == 0);
  FUZZ_CHECK(second.GetFlags() == 0);
  FUZZ_CHECK(again.GetRemaining() == 0);
  FUZZ_CHECK(SameFields(first, second));
  return 0;
}
