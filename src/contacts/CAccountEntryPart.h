// The account of a contact (format PBN_FORMAT_ACCOUNT).
//
// Modified tracking follows the account's identity (CAccount.h): replacing one unlabelled
// account by another is not a change, since both name the phone's own account.
#pragma once

#include <string>

#include "src/contacts/CAccount.h"
#include "src/contacts/CEntryPart.h"

class CRawItemPart;

namespace newapi {

class CAccountEntryPart : public CEntryPart {
public:
  CAccountEntryPart() = default;
  CAccountEntryPart(const CAccountEntryPart&) = default;

  [[nodiscard]] WORD GetFormat() const override;
  void Clear() override;
  // Name, label and type all empty.
  [[nodiscard]] bool IsEmpty() const override;
  void Assign(const CEntryPart& other) override;
  [[nodiscard]] bool IsEqual(const CEntryPart& other) const override;
  DWORD Accept(WORD type, CEntryVisitor& visitor) override;
  DWORD Accept(CEntryPartVisitor& visitor) override;
  // "label (name)" when both are set, else the name, else the label, else the type.
  [[nodiscard]] std::u16string GetText() const override;
  [[nodiscard]] std::unique_ptr<CEntryPart> Clone() const override;

  // Takes the account of a classic account part (name = text 1, type = text 2, label = text 3,
  // data set = text 4, no icon), with the modified tracking of SetAccount. 0, or 87 when the
  // part is not a CAccountPart.
  [[nodiscard]] virtual DWORD ReadItemPart(const CRawItemPart& part);
  // Stores the account back into a classic account part by the same mapping (text 1 = name,
  // text 2 = type, text 3 = label, text 4 = data set); the part's flag stays as it is, and
  // the part becomes modified only when a text changes. 0, 8 when memory runs out, or 87
  // when the part is not a CAccountPart.
  [[nodiscard]] virtual DWORD WriteItemPart(CRawItemPart& part) const;

  [[nodiscard]] const CAccount& GetAccount() const { return m_account; }
  // Stores the account; modified when it is another account.
  void SetAccount(const CAccount& account);

private:
  CAccount m_account;
};

}  // namespace newapi
