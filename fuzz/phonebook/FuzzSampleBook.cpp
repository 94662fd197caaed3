// The sample-phonebook text: parse arbitrary text; for every entry that parses, build its
// item, write it with the default marks the samples carry, decode the stream and compare, and
// write and decode once more as the item fuzzer does. The fit check against a class runs on
// every built item too, since the tool asks it of every entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/phonebook/ItemRoundTrip.h"
#include "platform/win/WinError.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/tools/SampleBook.h"
#include "src/phonebook/tools/SampleFit.h"
#include "src/phonebook/tools/SampleItem.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/phonebook/support/ItemTestSupport.h"

namespace {

// A class of labels of 12, first and last names of 10, two numbers (mobile or home) of 15,
// one e-mail of 20 and one address with city and zip: small, so the fuzzer reaches both the
// entries that fit and every kind of refusal.
const CPhonebookParameters& FitParameters() {
  static const CPhonebookParameters* parameters = [] {
    const WORD words[] = {1, 2, 0x0201, 10, 0x0202, 10, 2, 2, 0x0103, 15, 0x0102, 15,
                          1, 1, 0x0207, 20, 1, 1, 0x0501, 0,  1, 2, 0x020B, 10, 0x020D, 6};
    std::vector<BYTE> format;
    for (const WORD word : words) {
      format.push_back(static_cast<BYTE>(word & 0xFF));
      format.push_back(static_cast<BYTE>(word >> 8));
    }
    auto* made = new CPhonebookParameters();
    FUZZ_CHECK(made->GetFormat().Parse(format.data(), format.size()) == 0);
    made->SetNameLength(12);
    made->SetFlags(PBPARAM_EMPTYITEMS);
    return made;
  }();
  return *parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<SSampleEntry> entries;
  std::string error;
  const DWORD parsed = ParseSampleBook(text, "fuzz", &entries, &error);
  FUZZ_CHECK(parsed == 0 || parsed == ERROR_INVALID_DATA);
  FUZZ_CHECK(parsed == 0 ? error.empty() : error.rfind("fuzz:", 0) == 0);

  CMemBuffer buffer;
  DWORD index = 1;
  for (const SSampleEntry& entry : entries) {
    CPhonebookItem item;
    FUZZ_CHECK(BuildSampleItem(entry, item) == 0);
    item.SetIndex(index++);
    std::string problem;
    if (!SampleEntryFits(entry, item, FitParameters(), &problem)) {
      FUZZ_CHECK(problem.rfind("line ", 0) == 0);
    }

    std::vector<BYTE> bytes;
    FUZZ_CHECK(EncodeWithDefaultMarks(item, bytes) == 0);
    CPhonebookItem decoded;
    CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
    FUZZ_CHECK(decoded.ProcessStream(input, buffer) == 0);
    FUZZ_CHECK((decoded.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN)) == 0);
    FUZZ_CHECK(items_test::Describe(decoded) == items_test::Describe(item));

    fuzz_phonebook::CheckWrittenItemDecodesAlike(decoded, buffer);
  }
  return 0;
}
