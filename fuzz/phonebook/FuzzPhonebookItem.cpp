// Phonebook item streams: decode, write what was decoded, decode that again and compare.
// The same bytes handed out in two pieces must decode as from memory, and a copy of the item
// must hold as many parts. The bytes are also tried as an address payload, both ways.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/phonebook/ItemRoundTrip.h"
#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CItemSlab.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/streams/CAddressStreamProcessing.h"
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
    // The modified states too: a decode that reaches the end clears them without a walk
    // over the parts it made itself, one that stops keeps them.
    FUZZ_CHECK(made->IsModified() == first.IsModified());
    for (std::size_t i = 0; i < first.GetPartCount(); ++i) {
      FUZZ_CHECK(made->GetPart(i)->IsModified() == first.GetPart(i)->IsModified());
      FUZZ_CHECK(made->GetPart(i)->GetDefaultMark() == first.GetPart(i)->GetDefaultMark());
    }
    {
      // As a class read makes it: into the room its slab has left, its records not counted
      // first.
      const CItemSlabScope classRead;
      CInputMemStream inRead(data, static_cast<DWORD>(size));
      const std::unique_ptr<CPhonebookItem> read = CPhonebookItem::MakeDecoded(0, inRead, buffer, code);
      FUZZ_CHECK(read != nullptr && code == firstCode);
      FUZZ_CHECK(read->GetFlags() == first.GetFlags());
      FUZZ_CHECK(items_test::Describe(*read) == firstText);
      FUZZ_CHECK(read->IsModified() == first.IsModified());
      FUZZ_CHECK(read->GetPartCount() == first.GetPartCount());
      for (std::size_t i = 0; i < first.GetPartCount(); ++i) {
        FUZZ_CHECK(read->GetPart(i)->IsModified() == first.GetPart(i)->IsModified());
      }
    }
    streams_test::CSeamInputStream madePieces(bytes, size == 0 ? 0 : data[0] % (size + 1));
    const std::unique_ptr<CPhonebookItem> pieced = CPhonebookItem::MakeDecoded(0, madePieces, buffer, code);
    FUZZ_CHECK(pieced != nullptr && code == firstCode);
    FUZZ_CHECK(items_test::Describe(*pieced) == firstText);
  }

  // The same bytes as an address payload: where the decoder takes them the plain way, the
  // address must come out as the tagged-run reader makes it, and the reader must have found
  // nothing wrong.
  {
    CPhonebookItem read;
    CAddressPart* byReader = read.AddAddressPart(0x0501);
    CInputMemStream payload(data, static_cast<DWORD>(size));
    CAddressStreamProcessing reader(*byReader);
    DWORD flags = 0;
    const DWORD readerResult = reader.ProcessSubStream(payload, flags, buffer);
    CPhonebookItem direct;
    CAddressPart* plain = direct.AddAddressPart(0x0501);
    DWORD result = 0;
    if (plain->AddPlainItems(data, data + size, result)) {
      FUZZ_CHECK(flags == 0 && result == readerResult);
      FUZZ_CHECK(items_test::Describe(direct) == items_test::Describe(read));
    } else {
      FUZZ_CHECK(plain->GetSubParts().empty());
    }
  }

  CPhonebookItem copy;
  FUZZ_CHECK(copy.CopyFrom(first, true) == 0);
  FUZZ_CHECK(copy.GetPartCount() == first.GetPartCount());
  (void)copy.GetStreamSize();

  fuzz_phonebook::CheckWrittenItemDecodesAlike(first, buffer);
  return 0;
}
