// The account a contact belongs to (an address book of the phone: the phone itself, the SIM,
// a synchronised web account).
//
// Identity: accounts without a label are all the same account, the phone's own; labelled
// accounts are the same when label, name, type and data set agree. The icon never counts.
#pragma once

#include <string>

namespace newapi {

struct CAccount {
  std::u16string name;
  std::u16string label;
  std::u16string type;
  std::u16string dataSet;
  std::u16string icon;

  // Every text empty.
  [[nodiscard]] bool IsBlank() const {
    return name.empty() && label.empty() && type.empty() && dataSet.empty() && icon.empty();
  }
};

// Equality by identity, as above.
bool operator==(const CAccount& left, const CAccount& right);
inline bool operator!=(const CAccount& left, const CAccount& right) { return !(left == right); }

// The order of the accounts description: the unlabelled account first, then by label, name,
// type and data set. Consistent with the equality: two accounts are equivalent exactly when
// they compare equal.
struct CAccountLess {
  bool operator()(const CAccount& left, const CAccount& right) const;
};

}  // namespace newapi
