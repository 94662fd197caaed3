// Phonebook item streams: decode, write what was decoded, decode that again and compare.
// The same bytes handed out in two pieces must decode as from memory, and a copy of the item
// must hold as many parts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"
#include "tests/src/streams/support/TestStreams.h"

#define FUZZ_CHECK(...)                                                                  \
  do {                                                                                   \
    if (!(__VA_ARGS__)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #__VA_ARGS__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace {

// What the writer keeps of a decoded item: default marks and the default-number mode are
// not written, a linked picture writes no image and a link without a name no link, an
// address without text writes nothing, and an empty item is its index alone.
void KeepWhatIsWritten(CPhonebookItem& item) {
  item.SetDefaultNumberMode(1);
  for (std::size_t i = 0; i < item.GetPartCount();) {
    CRawItemPart* part = item.GetPart(i);
    part->SetDefaultMark(false);
    if (part->GetStreamSize() == 0) {
      (void)item.RemovePart(part);
      continue;
    }
    if (auto* picture = dynamic_cast<CPicturePart*>(part); picture != nullptr && picture->IsLinked()) {
      (void)picture->CBLOBPart::SetData(nullptr, 0);
      if (picture->GetFileName().empty()) {
        picture->SetFileName(std::u16string_view(), false);
      }
    }
    ++i;
  }
  if (item.IsEmpty()) {
    item.SetExtraFlag(false);
    (void)item.SetSyncId(nullptr, 0);
  }
}

}  // namespace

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

  CPhonebookItem copy;
  FUZZ_CHECK(copy.CopyFrom(first, true) == 0);
  FUZZ_CHECK(copy.GetPartCount() == first.GetPartCount());
  (void)copy.GetStreamSize();

  KeepWhatIsWritten(first);
  COutputGrowableStream output;
  FUZZ_CHECK(first.CreateStream(output) == 0);
  FUZZ_CHECK(first.GetStreamSize() == output.GetSize());

  CPhonebookItem second;
  CInputMemStream written(output.GetData().data(), output.GetSize());
  FUZZ_CHECK(second.ProcessStream(written, buffer) == 0);
  FUZZ_CHECK((second.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN)) == 0);
  FUZZ_CHECK(items_test::Describe(second) == items_test::Describe(first));
  return 0;
}
