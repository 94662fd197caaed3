// Any bytes as an SMS record: the decode never fails on memory, the re-encoded record has
// exactly GetStreamSize bytes and decodes to the same content without damage, and a source
// that hands out its bytes in pieces decodes exactly as memory does.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "src/messages/CRawSMS.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"

namespace {

// At most `m_piece` bytes per call, size unknown: the decoder's piecewise paths.
class CPieceInputStream : public CInputStream {
public:
  CPieceInputStream(const BYTE* data, std::size_t size, DWORD piece)
      : m_data(data), m_size(size), m_piece(piece) {}

  DWORD Read(void* buffer, DWORD& count) override {
    const DWORD n = Take(count);
    for (DWORD i = 0; i < n; ++i) {
      static_cast<BYTE*>(buffer)[i] = m_data[m_position + i];
    }
    m_position += n;
    count = n;
    return 0;
  }
  DWORD Skip(DWORD& count) override {
    const DWORD n = Take(count);
    m_position += n;
    count = n;
    return 0;
  }

private:
  DWORD Take(DWORD count) const {
    std::size_t n = m_size - m_position;
    if (n > count) n = count;
    if (n > m_piece) n = m_piece;
    return static_cast<DWORD>(n);
  }

  const BYTE* m_data;
  std::size_t m_size;
  DWORD m_piece;
  std::size_t m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) {
    return 0;
  }
  CInputMemStream input(data, static_cast<DWORD>(size));
  CRawSMS first;
  FUZZ_CHECK(first.ProcessStream(input) == 0);

  CPieceInputStream pieces(data, size, 1 + (size % 7));
  CRawSMS piecewise;
  FUZZ_CHECK(piecewise.ProcessStream(pieces) == 0);
  FUZZ_CHECK(piecewise.HasSameContent(first));
  FUZZ_CHECK(piecewise.GetFlags() == first.GetFlags());

  COutputGrowableStream output;
  FUZZ_CHECK(first.CreateStream(output) == 0);
  FUZZ_CHECK(first.GetStreamSize() == output.GetSize());

  const std::string& bytes = output.GetData();
  CInputMemStream again(bytes.data(), static_cast<DWORD>(bytes.size()));
  CRawSMS second;
  FUZZ_CHECK(second.ProcessStream(again) == 0);
  FUZZ_CHECK(second.HasSameContent(first));
  FUZZ_CHECK((second.GetFlags() & STREAM_FLAG_DAMAGED) == 0);
  FUZZ_CHECK((second.GetFlags() & STREAM_FLAG_UNKNOWN) == (first.GetFlags() & STREAM_FLAG_UNKNOWN));
  FUZZ_CHECK(again.GetRemaining() == 0 || (first.GetFlags() & STREAM_FLAG_UNKNOWN) != 0);

  CRawSMS copy;
  FUZZ_CHECK(copy.Copy(second) == 0);
  FUZZ_CHECK(copy.GetStreamSize() == second.GetStreamSize());
  return 0;
}
