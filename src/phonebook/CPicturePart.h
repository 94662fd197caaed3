// A contact picture (record format 0x0600). The record's data are a tagged item run:
//   MIME type  ANSI text (format 7), type 1, when there is one
//   file name  wide text (format 2), type 37 when linked, else 29, when there is one
//   image      BLOB (format 6), type 12, when not linked and there are data
// A linked picture only refers to the file named and writes no image of its own.
//
// More than 16384 bytes of image do not fit one record (its length has 16 bits); such a
// picture is written as a run of chunk records: the payload, led by 2 zero bytes and the
// picture's type, cut into pieces of at most 16384 bytes, each in a record of type 0xFE01,
// the last one 0xFE02. The first chunk's length counts the 4 leading bytes too.
#pragma once

#include <string>
#include <string_view>

#include "src/phonebook/CBLOBPart.h"
#include "src/streams/IPicturePartSink.h"

class CPicturePart : public CBLOBPart, public IPicturePartSink {
public:
  // Image data up to this many bytes are written as one record.
  static constexpr DWORD kMaxSingleRecordData = 0x4000;
  // Payload bytes per chunk record.
  static constexpr DWORD kChunkSize = 0x4000;

  CPicturePart(CRawPhonebookItem* owner, WORD type) : CBLOBPart(owner, type) {}

  // Releases the image and clears the MIME type, the file name and the link flag.
  DWORD Free() override;
  // One record: 4 + payload. Chunked: payload + 4 + 4 x the number of chunks.
  [[nodiscard]] DWORD GetStreamSize() const override;
  [[nodiscard]] DWORD CreateStream(COutputStream& output) const override;

  // Setters of the reader; each returns 0, or 8 when memory runs out.
  [[nodiscard]] DWORD SetFileName(const WCHAR* fileName) override;
  [[nodiscard]] DWORD SetLinkedFileName(const WCHAR* fileName) override;
  [[nodiscard]] DWORD SetMimeType(const char* mimeType) override;
  [[nodiscard]] DWORD SetData(const BYTE* data, DWORD size) override;

  // Value forms of the setters. May throw std::bad_alloc.
  void SetFileName(std::u16string_view fileName, bool linked);
  void SetMimeType(std::string_view mimeType);

  [[nodiscard]] bool IsLinked() const { return m_linked; }
  [[nodiscard]] const std::u16string& GetFileName() const { return m_fileName; }
  // Narrow text of the system code page.
  [[nodiscard]] const std::string& GetMimeType() const { return m_mimeType; }

  // True when the picture is written as chunk records rather than one 0x0600 record.
  [[nodiscard]] bool NeedsChunks() const;
  // The tagged item run of the record's data. 0, or the first write error.
  [[nodiscard]] DWORD WritePayload(COutputStream& output) const;
  // Bytes WritePayload writes.
  [[nodiscard]] DWORD GetPayloadSize() const;

private:
  [[nodiscard]] DWORD WriteChunks(COutputStream& output) const;

  bool m_linked = false;
  std::u16string m_fileName;
  std::string m_mimeType;
};
