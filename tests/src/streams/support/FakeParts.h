// Plain stand-ins for the phonebook's address and picture parts, with the writers that put
// their content back into a tagged payload the way those parts do (used for round trips).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/streams/COutputStream.h"
#include "src/streams/IAddressPartSink.h"
#include "src/streams/IPicturePartSink.h"

namespace streams_test {

class CFakeAddressPart : public IAddressPartSink {
public:
  [[nodiscard]] DWORD AddPart(WORD type, const WCHAR* text) override;

  std::map<WORD, std::u16string> m_texts;
  int m_calls = 0;
  DWORD m_failWith = 0;  // returned by every AddPart when not 0
};

class CFakePicturePart : public IPicturePartSink {
public:
  [[nodiscard]] DWORD SetFileName(const WCHAR* fileName) override;
  [[nodiscard]] DWORD SetLinkedFileName(const WCHAR* fileName) override;
  [[nodiscard]] DWORD SetMimeType(const char* mimeType) override;
  [[nodiscard]] DWORD SetData(const BYTE* data, DWORD size) override;

  bool operator==(const CFakePicturePart& other) const {
    return m_fileName == other.m_fileName && m_linked == other.m_linked &&
           m_mimeType == other.m_mimeType && m_data == other.m_data;
  }

  std::u16string m_fileName;
  bool m_linked = false;
  std::string m_mimeType;
  std::vector<BYTE> m_data;
  int m_dataSets = 0;
  DWORD m_failDataWith = 0;  // returned by SetData when not 0
};

// Every sub-text that is not empty, in ascending type order, as a wide text item whose type
// is the low byte of the part type.
[[nodiscard]] DWORD WriteAddressPayload(const CFakeAddressPart& part, COutputStream& output);
// MIME type (ANSI text type 1), file name (wide text type 37 when linked, else 29), then the
// data (BLOB type 12) when not linked; empty values are left out.
[[nodiscard]] DWORD WritePicturePayload(const CFakePicturePart& part, COutputStream& output);

}  // namespace streams_test
