#include "tests/src/streams/support/FakeParts.h"

#include "src/streams/CPictureStreamProcessing.h"
#include "src/streams/TaggedItem.h"

namespace streams_test {

namespace {

std::vector<BYTE> Utf16LE(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

}  // namespace

// The call is counted before the failure check, so refused calls show up in m_calls too. A second
// text of the same type replaces the first.
DWORD CFakeAddressPart::AddPart(WORD type, const WCHAR* text) {
  ++m_calls;
  if (m_failWith != 0) {
    return m_failWith;
  }
  m_texts[type] = text;
  return 0;
}

DWORD CFakePicturePart::SetFileName(const WCHAR* fileName) {
  m_fileName = fileName;
  m_linked = false;
  return 0;
}

DWORD CFakePicturePart::SetLinkedFileName(const WCHAR* fileName) {
  m_fileName = fileName;
  m_linked = true;
  return 0;
}

DWORD CFakePicturePart::SetMimeType(const char* mimeType) {
  m_mimeType = mimeType;
  return 0;
}

DWORD CFakePicturePart::SetData(const BYTE* data, DWORD size) {
  ++m_dataSets;
  // A failure also drops data from an earlier successful call, so the part is left empty rather
  // than stale.
  if (m_failDataWith != 0) {
    m_data.clear();
    return m_failDataWith;
  }
  m_data.assign(data, data + size);
  return 0;
}

// Only the low byte of the type is written, so a part stored under 0x0102 comes out as type 2.
// Empty texts produce no item and are therefore missing after a round trip. Items written before a
// failure stay in the output.
DWORD WriteAddressPayload(const CFakeAddressPart& part, COutputStream& output) {
  for (const auto& [type, text] : part.m_texts) {
    if (text.empty()) {
      continue;
    }
    const std::vector<BYTE> bytes = Utf16LE(text);
    const DWORD error = WriteItem(output, ITEM_FORMAT_WTEXT, static_cast<WORD>(type & 0xFF),
                                  bytes.data(), static_cast<DWORD>(bytes.size()));
    if (error != 0) {
      return error;
    }
  }
  return 0;
}

// The items go out as MIME type, file name, data, and after an error the later ones are skipped. A
// linked picture is written without its data, even if m_data is filled. Text lengths are in bytes
// and leave out the terminator.
DWORD WritePicturePayload(const CFakePicturePart& part, COutputStream& output) {
  DWORD error = 0;
  if (!part.m_mimeType.empty()) {
    error = WriteItem(output, ITEM_FORMAT_ATEXT, PICTURE_ITEM_MIMETYPE, part.m_mimeType.data(),
                      static_cast<DWORD>(part.m_mimeType.size()));
  }
  if (error == 0 && !part.m_fileName.empty()) {
    const std::vector<BYTE> bytes = Utf16LE(part.m_fileName);
    error = WriteItem(output, ITEM_FORMAT_WTEXT,
                      part.m_linked ? PICTURE_ITEM_LINKEDFILE : PICTURE_ITEM_FILENAME,
                      bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  if (error == 0 && !part.m_linked && !part.m_data.empty()) {
    error = WriteItem(output, ITEM_FORMAT_BLOB, PICTURE_ITEM_DATA, part.m_data.data(),
                      static_cast<DWORD>(part.m_data.size()));
  }
  return error;
}

}  // namespace streams_test
