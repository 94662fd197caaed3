// Hex fixtures of SMS records and helpers to build and show records in tests.
//
// Fixture format: hex byte pairs separated by white space, one record field per line; '#'
// starts a comment. Lines without bytes are ignored, so the fields of a fixture are its
// non-empty lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/messages/CRawSMS.h"

namespace messages_test {

using Bytes = std::vector<BYTE>;

// The byte lines of testdata/<name>; throws std::runtime_error when the file is missing or a
// word is not a hex pair.
std::vector<Bytes> LoadFixtureLines(const std::string& name);
Bytes Join(const std::vector<Bytes>& lines);

// Little-endian record bytes built field by field.
class CSmsBytes {
public:
  CSmsBytes& U8(BYTE value);
  CSmsBytes& U16(WORD value);
  CSmsBytes& U32(DWORD value);
  // A string field: the unit count, then the units.
  CSmsBytes& Str(std::u16string_view text);
  CSmsBytes& Raw(const Bytes& bytes);
  CSmsBytes& Fill(std::size_t count, BYTE value);
  [[nodiscard]] const Bytes& Get() const { return m_bytes; }

private:
  Bytes m_bytes;
};

// Every field of `record`, one per line, for failure messages.
std::string Describe(const CRawSMS& record);

// Decodes `bytes` into `record` from a memory stream; returns ProcessStream's code.
DWORD Decode(const Bytes& bytes, CRawSMS& record);
// Encodes `record` into a byte vector; `error` gets CreateStream's code.
Bytes Encode(const CRawSMS& record, DWORD& error);

}  // namespace messages_test
