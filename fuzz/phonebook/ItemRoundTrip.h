// The round-trip check of the phonebook fuzz targets: an item written by the encoder must
// decode, untouched by damage or unknown records, to the same item.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzCheck.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPicturePart.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/StreamFlags.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"

namespace fuzz_phonebook {

// What the writer keeps of a decoded item: default marks and the default-number mode are
// not written, a linked picture writes no image and a link without a name no link, an
// address without text writes nothing, and an empty item is its index alone.
inline void KeepWhatIsWritten(CPhonebookItem& item) {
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

// Reduces `item` to what the writer keeps, writes it, and checks that the stream has the size
// the item announces and decodes cleanly to the same item.
inline void CheckWrittenItemDecodesAlike(CPhonebookItem& item, CMemBuffer& buffer) {
  KeepWhatIsWritten(item);
  COutputGrowableStream output;
  FUZZ_CHECK(item.CreateStream(output) == 0);
  FUZZ_CHECK(item.GetStreamSize() == output.GetSize());

  CPhonebookItem again;
  CInputMemStream written(output.GetData().data(), output.GetSize());
  FUZZ_CHECK(again.ProcessStream(written, buffer) == 0);
  FUZZ_CHECK((again.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN)) == 0);
  FUZZ_CHECK(items_test::Describe(again) == items_test::Describe(item));
}

}  // namespace fuzz_phonebook
