// Tagged item runs through both part readers: decode into a stand-in part, write the part's
// payload back the way the part writes it, decode again and compare. The same bytes handed
// out in two pieces must decode the same as from memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CPictureStreamProcessing.h"
#include "tests/src/streams/support/FakeParts.h"
#include "tests/src/streams/support/TestStreams.h"

using streams_test::CFakeAddressPart;
using streams_test::CFakePicturePart;

namespace {

template <typename Part, typename Processing>
DWORD Decode(CInputStream& input, Part& part, DWORD& flags) {
  Processing processing(part);
  CMemBuffer buffer;
  return processing.ProcessSubStream(input, flags, buffer);
}

// What a part's writer keeps of a decoded address: the texts that are not empty.
CFakeAddressPart Written(const CFakeAddressPart& part) {
  CFakeAddressPart kept;
  for (const auto& [type, text] : part.m_texts) {
    if (!text.empty()) {
      kept.m_texts[type] = text;
    }
  }
  return kept;
}

// A linked picture carries no data, and a link without a name cannot be written.
CFakePicturePart Written(const CFakePicturePart& part) {
  CFakePicturePart kept = part;
  kept.m_dataSets = 0;
  if (kept.m_linked) {
    kept.m_data.clear();
  }
  kept.m_linked = kept.m_linked && !kept.m_fileName.empty();
  return kept;
}

bool Same(const CFakeAddressPart& a, const CFakeAddressPart& b) { return a.m_texts == b.m_texts; }
bool Same(const CFakePicturePart& a, const CFakePicturePart& b) { return a == b; }

template <typename Part, typename Processing, typename Writer>
void RoundTrip(const std::uint8_t* data, std::size_t size, Writer write) {
  CInputMemStream input(data, static_cast<DWORD>(size));
  Part first;
  DWORD firstFlags = 0;
  const DWORD code = Decode<Part, Processing>(input, first, firstFlags);
  FUZZ_CHECK(input.GetRemaining() == 0);

  const std::vector<BYTE> bytes(data, data + size);
  streams_test::CSeamInputStream pieces(bytes, size < 2 ? 0 : data[1] % (size + 1));
  Part seamed;
  DWORD seamedFlags = 0;
  FUZZ_CHECK(Decode<Part, Processing>(pieces, seamed, seamedFlags) == code);
  FUZZ_CHECK(seamedFlags == firstFlags && Same(seamed, first));

  const Part expected = Written(first);
  COutputGrowableStream output;
  FUZZ_CHECK(write(expected, output) == 0);
  CInputMemStream again(output.GetData().data(), output.GetSize());
  Part second;
  DWORD secondFlags = 0;
  FUZZ_CHECK(Decode<Part, Processing>(again, second, secondFlags) == 0);
  FUZZ_CHECK(secondFlags == 0);
  FUZZ_CHECK(Same(Written(second), expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RoundTrip<CFakeAddressPart, CAddressStreamProcessing>(data, size, streams_test::WriteAddressPayload);
  RoundTrip<CFakePicturePart, CPictureStreamProcessing>(data, size, streams_test::WritePicturePayload);
  return 0;
}
