// The accounts of a phone with what each allows, keyed by account identity (CAccount.h): all
// unlabelled accounts share one key. Immutable once made.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "src/contacts/CAccount.h"
#include "src/contacts/CAccountDescription.h"

namespace newapi {

class CAccountsDescription {
public:
  using CAccountMap = std::map<CAccount, std::shared_ptr<const CAccountDescription>, CAccountLess>;

  // The default: the phone's own (unlabelled) account, which takes uploads, is visible and
  // editable and has no synchronisation adapter.
  CAccountsDescription();
  explicit CAccountsDescription(CAccountMap accounts) : m_accounts(std::move(accounts)) {}

  [[nodiscard]] const CAccountMap& GetAccounts() const { return m_accounts; }
  // Null when the account is not described.
  [[nodiscard]] std::shared_ptr<const CAccountDescription> Find(const CAccount& account) const;

private:
  CAccountMap m_accounts;
};

}  // namespace newapi
