// A sound of the contact (format PBN_FORMAT_AUDIO), kept as bytes.
#pragma once

#include "src/contacts/CBLOBEntryPart.h"

namespace newapi {

class CAudioEntryPart : public CBLOBEntryPart {
public:
  CAudioEntryPart() = default;
  CAudioEntryPart(const CAudioEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  // Shares the bytes of another part of this kind; any other part changes nothing.
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;
};

}  // namespace newapi
