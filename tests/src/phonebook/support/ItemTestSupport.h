// Helpers of the item and part tests: fixtures, record builders, a readable description of a
// decoded item, and a string table standing in for the resource module.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/IStringResources.h"
#include "tests/src/streams/support/ItemBuilder.h"

namespace items_test {

using streams_test::Bytes;
using streams_test::Concat;
using streams_test::U32;
using streams_test::Utf16;

// Loads testdata/<name> of the phonebook tests (hex pairs, '#' comments).
Bytes LoadItemFixture(const std::string& name);

inline Bytes U16(WORD v) { return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}; }
// A part record: type, the given length N, then `data` (which may be shorter or longer).
Bytes RecordWithLength(WORD type, DWORD length, const Bytes& data);
// A part record whose length is the size of `data`.
Bytes Record(WORD type, const Bytes& data);
// Index, label length and label.
Bytes ItemHead(DWORD index, const std::u16string& label);

// One line per item, in a fixed form that the tests spell out by hand:
//   idx=<n> label="..." names{0202="..."} parts[<part> | <part>] sync=<bytes> mode=<n> extra=<0|1>
// Parts: "<type>[*]" (* = default mark) followed by the value:
//   number  n<type hex> "<text>"          text    "<text>"
//   stamp   t=<time> ->#<position of the bound part or ->none>
//   date    ft=<value>                    address {020B="..." ...}
//   picture mime="..." file="..." linked=<0|1> data=<size>
//   account acct("1","2","3","4",<flag>)  blob    blob=<hex bytes>
// Texts are printed as UTF-8.
std::string Describe(const CRawPhonebookItem& item);

struct DecodeOutcome {
  DWORD result = 0;
  DWORD flags = 0;
};
// Decodes `bytes` from a memory stream into `item`.
DecodeOutcome DecodeInto(CRawPhonebookItem& item, const Bytes& bytes);
// What CreateStream writes (and its result through `result` when given).
Bytes Encode(const CRawPhonebookItem& item, DWORD* result = nullptr);

// Strings of a table; ids not in it give an empty text, as a missing resource does.
class CTableStrings : public IStringResources {
public:
  CTableStrings();
  explicit CTableStrings(std::map<UINT, std::u16string> strings) : m_strings(std::move(strings)) {}
  [[nodiscard]] std::u16string LoadString(UINT id) const override;

private:
  std::map<UINT, std::u16string> m_strings;
};

std::string ToUtf8(std::u16string_view text);

}  // namespace items_test
