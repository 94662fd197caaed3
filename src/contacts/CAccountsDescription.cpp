/*
 * Builds the default one-account map and looks accounts up by identity.
 */
#include "src/contacts/CAccountsDescription.h"

namespace newapi {

CAccountsDescription::CAccountsDescription() {
  m_accounts.emplace(CAccount{}, std::make_shared<const CAccountDescription>(u"", true, true, true, false));
}

// Any account with an empty label finds the unlabelled entry, whatever its name.
std::shared_ptr<const CAccountDescription> CAccountsDescription::Find(const CAccount& account) const {
  const auto found = m_accounts.find(account);
  return found == m_accounts.end() ? nullptr : found->second;
}

}  // namespace newapi
