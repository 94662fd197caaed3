/*
 * Accepts a part type when a set flag covers it: numbers by the type's high byte, e-mails and
 * notes by exact type. With none of these flags nothing is accepted.
 */
#include "src/browse/phonebook/CTypeFilter.h"

#include "src/phonebook/PhonebookTypes.h"
#include "vorshell/vorShell.h"

bool CTypeFilter::Accept(WORD type) const {
  if ((m_flags & (SHELLPB_SINGLEPICK | SHELLPB_NUMBERS)) != 0 && (type & 0xFF00) == PBN_FORMAT_NUMBER) {
    return true;
  }
  if ((m_flags & SHELLPB_EMAILS) != 0) {
    switch (type) {
      case PBN_TYPE_EMAIL:
      case PBN_TYPE_HOME_EMAIL:
      case PBN_TYPE_WORK_EMAIL:
      case PBN_TYPE_PREF_EMAIL:
        return true;
      default:
        break;
    }
  }
  return (m_flags & SHELLPB_NOTES) != 0 && type == PBN_TYPE_NOTE;
}
