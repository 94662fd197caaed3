// A contact's picture (format PBN_FORMAT_PICTURE): image bytes with their MIME type, or a
// link to a file the phone holds.
#pragma once

#include <string>

#include "src/contacts/CBLOBEntryPart.h"

namespace newapi {

class CPictureEntryPart : public CBLOBEntryPart {
public:
  CPictureEntryPart() = default;
  CPictureEntryPart(const CPictureEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Drops the bytes and the MIME type; the link and file name stay.
  void Clear() override;
  // Shares the other picture's bytes and takes its MIME type; link and file name stay.
  void Assign(const CEntryPart& other) override;
  // Same MIME type and same bytes.
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  // 1 when the picture is a link to the file named rather than embedded bytes, else 0.
  [[nodiscard]] DWORD GetLinked() const { return m_linked; }
  void SetLinked(DWORD linked) { m_linked = linked; }
  [[nodiscard]] const std::u16string& GetFileName() const { return m_fileName; }
  void SetFileName(std::u16string fileName) { m_fileName = std::move(fileName); }
  // In the locale's character set, as the classic picture part keeps it.
  [[nodiscard]] const std::string& GetMimeType() const { return m_mimeType; }
  void SetMimeType(std::string mimeType) { m_mimeType = std::move(mimeType); }

private:
  DWORD m_linked = 0;
  std::u16string m_fileName;
  std::string m_mimeType;
};

}  // namespace newapi
