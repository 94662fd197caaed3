// Phonebook item streams: decode, write what was decoded, decode that again and compare.
// The same bytes handed out in two pieces must decode as from memory, and a copy of the item
// must hold as many parts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/phonebook/ItemRoundTrip.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/TestStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> bytes(data, data + size);

  CPhonebookItem first;
  CInputMemStream input(data, static_cast<DWORD>(size));
  CMemBuffer buffer;
  const DWORD firstCode = first.ProcessStream(input, buffer);
  const std::string firstText = items_test::Describe(first);

  streams_test::CSeamInputStream pieces(bytes, size == 0 ? 0 : data[0] % (size + 1));
  CPhonebookItem seam;
  FUZZ_CHECK(seam.ProcessStream(pieces, buffer) == firstCode);
  FUZZ_CHECK(seam.GetFlags() == first.GetFlags());
  FUZZ_CHECK(items_test::Describe(seam) == firstText);

  // The phonebook makes its entries by decoding them: the same entry, from memory and in
  // pieces.
  {
    CInputMemStream again(data, static_cast<DWORD>(size));
    DWORD code = 0;
    const std::unique_ptr<CPhonebookItem> made = CPhonebookItem::MakeDecoded(0, again, buffer, code);
    FUZZ_CHECK(made != nullptr && code == firstCode);
    FUZZ_CHECK(made->GetFlags() == first.GetFlags());
    FUZZ_CHECK(items_test::Describe(*made) == firstText);
    streams_test::CSeamInputStream madePieces(bytes, size == 0 ? 0 : data[0] % (size + 1));
    const std::unique_ptr<CPhonebookItem> pieced = CPhonebookItem::MakeDecoded(0, madePieces, buffer, code);
    FUZZ_CHECK(pieced != nullptr && code == firstCode);
    FUZZ_CHECK(items_test::Describe(*pieced) == firstText);
  }

  CPhonebookItem copy;
  FUZZ_CHECK(copy.CopyFrom(first, true) == 0);
  FUZZ_CHECK(copy.GetPartCount() == first.GetPartCount());
  (void)copy.GetStreamSize();

  fuzz_phonebook::CheckWrittenItemDecodesAlike(first, buffer);
  return 0;
}
