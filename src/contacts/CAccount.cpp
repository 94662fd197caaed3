/*
 * Compares accounts for equality and for map order, both testing for empty labels before looking
 * at any other text.
 */
#include "src/contacts/CAccount.h"

#include <tuple>

namespace newapi {

bool operator==(const CAccount& left, const CAccount& right) {
  if (left.label.empty() && right.label.empty()) {
    return true;
  }
  return left.name == right.name && left.label == right.label && left.type == right.type &&
         left.dataSet == right.dataSet;
}

bool CAccountLess::operator()(const CAccount& left, const CAccount& right) const {
  // Two empty labels give false both ways, which makes the accounts equivalent whatever their
  // names.
  if (left.label.empty() || right.label.empty()) {
    return left.label.empty() && !right.label.empty();
  }
  return std::tie(left.label, left.name, left.type, left.dataSet) <
         std::tie(right.label, right.name, right.type, right.dataSet);
}

}  // namespace newapi
