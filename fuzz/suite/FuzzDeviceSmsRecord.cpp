// Any bytes as the SMS record a device provider reads (submit and status report) and as a
// user data header: the decode never reads past its input, what decodes re-encodes to bytes
// that decode to the same record, and a concatenation found is always consistent.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "suite/vormina/SmsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  SSmsRecord record;
  if (DecodeSmsRecord(bytes, &record) == 0) {
    const std::vector<BYTE> encoded = EncodeSmsRecord(record);
    FUZZ_CHECK(encoded.size() <= bytes.size());
    SSmsRecord again;
    FUZZ_CHECK(DecodeSmsRecord(encoded, &again) == 0);
    FUZZ_CHECK(again.type == record.type && again.number == record.number && again.text == record.text &&
               again.header == record.header && again.reference == record.reference &&
               again.firstOctet == record.firstOctet);
  }
  SConcatenation part;
  if (FindConcatenation(bytes, &part)) {
    FUZZ_CHECK(part.count != 0 && part.sequence != 0 && part.sequence <= part.count);
  }
  return 0;
}
