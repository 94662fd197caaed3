// The phonebook format description (SRCPARAM_PBNFORMAT2): parse, write what was parsed,
// parse again and compare; read it through the parameter reader as a device would deliver
// it; then drive the type mapping over the description with types taken from the input.
// Nothing may be sized by a count in the value, only by its bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "src/phonebook/CPhonebookFormat.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CTypeMapping.h"
#include "src/phonebook/PhonebookTypes.h"
#include "tests/src/phonebook/fakes/CMemoryParamSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPhonebookFormat first;
  FUZZ_CHECK(first.Parse(data, size) == 0);
  std::size_t pairs = 0;
  for (const CPhonebookFormat::Section& section : first.GetSections()) {
    pairs += section.limits.size();
  }
  // Every section has its usage word and every pair its two words in the input.
  FUZZ_CHECK(4 * pairs + 2 * first.GetSections().size() <= size);

  std::vector<BYTE> written;
  FUZZ_CHECK(first.Serialize(written) == 0);
  FUZZ_CHECK(written.size() <= size + 2);
  CPhonebookFormat second;
  FUZZ_CHECK(second.Parse(written.data(), written.size()) == 0);
  FUZZ_CHECK(second == first);

  CMemoryParamSource source;
  source.m_values[SRCPARAM_PBNFORMAT2] = std::vector<BYTE>(data, data + size);
  source.m_values[SRCPARAM_PROTOCOLS] = std::vector<BYTE>(data, data + size);
  CPhonebookParameters parameters;
  FUZZ_CHECK(parameters.Read(source, SRCCLASS_PHONEBOOKME, 0) == 0);
  FUZZ_CHECK(parameters.GetFormat() == first);
  FUZZ_CHECK(parameters.GetProtocols().size() <= size / 4);

  // Map the types the input names, twice each, through one table, as a pass over two items
  // would; reservations must never make a section's usage grow.
  CTypeMapping table;
  for (int pass = 0; pass < 2; ++pass) {
    CPhonebookParameters fresh(parameters);
    for (std::size_t at = 0; at + 1 < size && at < 64; at += 2) {
      const WORD type = static_cast<WORD>(data[at] | (data[at + 1] << 8));
      WORD target = 0;
      WORD limit = 0;
      const DWORD code = fresh.MapType(type, &target, &limit, table);
      FUZZ_CHECK(code == 0 || code == ERROR_INSUFFICIENT_BUFFER);
      // (A target of 0x0001 means "drop", so type 0x0001 itself reads as dropped from the table.)
      if (code == 0 && first.IsEmpty() && type != PBN_TYPE_EMPTY) {
        FUZZ_CHECK(target == type && limit == kUnknownTypeLimit);
      }
      if (code == 0 && target != PBN_TYPE_EMPTY && !first.IsEmpty() && PbnFormat(type) != PBN_FORMAT_EXTRA) {
        FUZZ_CHECK(first.IsTypeSupported(target));
      }
    }
    const auto& before = parameters.GetFormat().GetSections();
    const auto& after = fresh.GetFormat().GetSections();
    FUZZ_CHECK(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      FUZZ_CHECK(after[i].usage <= before[i].usage || before[i].usage == kUnlimitedUsage);
    }
  }
  return 0;
}
