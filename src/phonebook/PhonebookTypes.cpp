/*
 * Turns a 16-bit part type into its vocabulary name by binary search in one constant table. The
 * search relies on the table's ascending order, which is checked while compiling, so a misplaced
 * entry stops the build instead of making lookups miss. IsKnownType builds on GetTypeName and
 * excludes only the value 0, which does have a name. Nothing here changes at run time, and the
 * returned names are string literals that callers need not free.
 */
#include "src/phonebook/PhonebookTypes.h"

#include <algorithm>
#include <iterator>

namespace {

struct TypeName {
  WORD type;
  // Not unique: 0xFE03, 0xFE04 and 0xFE07 carry the same text, so a name cannot always be turned
  // back into one type.
  const char* name;
};

// Sorted by type, so a lookup is a binary search.
constexpr TypeName kTypeNames[] = {
    {0x0000, "PBN_TYPE_UNKNOWN"},
    {0x0001, "PBN_TYPE_EMPTY"},
    {0x0002, "PBN_TYPE_AUTOMATIC"},
    {0x0003, "PBN_TYPE_DISCARD"},
    {0x0004, "PBN_TYPE_APPEND_TO_NOTE"},
    {0x0101, "PBN_TYPE_NUMBER"},
    {0x0102, "PBN_TYPE_HOME"},
    {0x0103, "PBN_TYPE_MOBILE"},
    {0x0104, "PBN_TYPE_FAX"},
    {0x0105, "PBN_TYPE_WORK"},
    {0x0106, "PBN_TYPE_PAGER"},
    {0x0107, "PBN_TYPE_MODEM"},
    {0x0108, "PBN_TYPE_VIDEO"},
    {0x0109, "PBN_TYPE_DTMF"},
    {0x0114, "PBN_TYPE_HOME_MOBILE"},
    {0x0115, "PBN_TYPE_HOME_FAX"},
    {0x0116, "PBN_TYPE_HOME_PAGER"},
    {0x0117, "PBN_TYPE_HOME_MODEM"},
    {0x0118, "PBN_TYPE_HOME_VIDEO"},
    {0x011E, "PBN_TYPE_WORK_MOBILE"},
    {0x011F, "PBN_TYPE_WORK_FAX"},
    {0x0120, "PBN_TYPE_WORK_PAGER"},
    {0x0121, "PBN_TYPE_WORK_MODEM"},
    {0x0122, "PBN_TYPE_WORK_VIDEO"},
    {0x0128, "PBN_TYPE_PREF_NUMBER"},
    {0x0129, "PBN_TYPE_PREF_MOBILE"},
    {0x012A, "PBN_TYPE_PREF_FAX"},
    {0x0132, "PBN_TYPE_CAR_NUMBER"},
    {0x0133, "PBN_TYPE_CAR_MOBILE"},
    {0x0134, "PBN_TYPE_CAR_FAX"},
    {0x013C, "PBN_TYPE_MOBILE_MODEM"},
    {0x013D, "PBN_TYPE_MOBILE_FAX"},
    {0x013E, "PBN_TYPE_ASSISTENT_NUMBER"},
    {0x013F, "PBN_TYPE_OUTLOOK_OTHER"},
    {0x0201, "PBN_TYPE_FIRST_NAME"},
    {0x0202, "PBN_TYPE_LAST_NAME"},
    {0x0203, "PBN_TYPE_JOB_TITLE"},
    {0x0204, "PBN_TYPE_OCCUPATION"},
    {0x0205, "PBN_TYPE_COMPANY"},
    {0x0206, "PBN_TYPE_UNIT"},
    {0x0207, "PBN_TYPE_EMAIL"},
    {0x0208, "PBN_TYPE_URL"},
    {0x0209, "PBN_TYPE_NOTE"},
    {0x020A, "PBN_TYPE_POSTAL"},
    {0x020B, "PBN_TYPE_CITY"},
    {0x020C, "PBN_TYPE_STATE"},
    {0x020D, "PBN_TYPE_ZIP"},
    {0x020E, "PBN_TYPE_COUNTRY"},
    {0x020F, "PBN_TYPE_STREET"},
    {0x0210, "PBN_TYPE_PERSONAL"},
    {0x0211, "PBN_TYPE_WVID"},
    {0x0212, "PBN_TYPE_POBOX"},
    {0x0213, "PBN_TYPE_ADDREXT"},
    {0x0214, "PBN_TYPE_MIDDLE_NAME"},
    {0x0215, "PBN_TYPE_NAME_PREFIX"},
    {0x0216, "PBN_TYPE_NAME_SUFFIX"},
    {0x0217, "PBN_TYPE_NICKNAME"},
    {0x0218, "PBN_TYPE_HOME_EMAIL"},
    {0x0219, "PBN_TYPE_HOME_URL"},
    {0x021A, "PBN_TYPE_WORK_EMAIL"},
    {0x021B, "PBN_TYPE_WORK_URL"},
    {0x021C, "PBN_TYPE_PREF_EMAIL"},
    {0x021E, "PBN_TYPE_ASSISTENT_NAME"},
    {0x021F, "PBN_TYPE_SHAREVIEW"},
    {0x0220, "PBN_TYPE_SIP"},
    {0x0221, "PBN_TYPE_SPOUSE"},
    {0x0222, "PBN_TYPE_CHILDREN"},
    {0x0223, "PBN_TYPE_PTT"},
    {0x0224, "PBN_TYPE_MANAGER_NAME"},
    {0x0226, "PBN_TYPE_FORMAL_NAME"},
    {0x0227, "PBN_TYPE_GROUP_ID"},
    {0x0228, "PBN_TYPE_RINGTONE_LINK"},
    {0x0229, "PBN_TYPE_OVI"},
    {0x022A, "PBN_TYPE_GIZMO"},
    {0x022B, "PBN_TYPE_FACEBOOK"},
    {0x022C, "PBN_TYPE_MSN"},
    {0x022D, "PBN_TYPE_YAHOO"},
    {0x022E, "PBN_TYPE_GOOGLE"},
    {0x022F, "PBN_TYPE_SKYPE"},
    {0x0230, "PBN_TYPE_JABBER"},
    {0x0231, "PBN_TYPE_AIM"},
    {0x0232, "PBN_TYPE_ICQ"},
    {0x0233, "PBN_TYPE_QQ"},
    {0x0234, "PBN_TYPE_NETMEETING"},
    {0x0235, "PBN_TYPE_GG"},
    {0x0250, "PBN_TYPE_VOIP_PHONE"},
    {0x0251, "PBN_TYPE_VOIP_PHONE_HOME"},
    {0x0252, "PBN_TYPE_VOIP_PHONE_WORK"},
    {0x0264, "PBN_TYPE_LABEL"},
    {0x0301, "PBN_TYPE_DATE"},
    {0x0302, "PBN_TYPE_DATEEND"},
    {0x0401, "PBN_TYPE_BIRTHDATE"},
    {0x0402, "PBN_TYPE_ANNIVERSARY"},
    {0x0403, "PBN_TYPE_DATEENDEX"},
    {0x0501, "PBN_TYPE_ADDRESS"},
    {0x0502, "PBN_TYPE_HOME_ADDRESS"},
    {0x0503, "PBN_TYPE_WORK_ADDRESS"},
    {0x0504, "PBN_TYPE_PREF_ADDRESS"},
    {0x0601, "PBN_TYPE_ITEMPICTURE"},
    {0x0701, "PBN_TYPE_WAVE_AUDIO"},
    {0x0702, "PBN_TYPE_PCM_AUDIO"},
    {0x0703, "PBN_TYPE_AIFF_AUDIO"},
    {0x0801, "PBN_TYPE_ACCOUNT"},
    {0xFE03, "PBN_TYPE_EXTRA_X"},
    {0xFE04, "PBN_TYPE_EXTRA_X"},
    {0xFE05, "PBN_TYPE_EXTRA_MASTERID"},
    {0xFE06, "PBN_TYPE_EXTRA_ACCOUNT"},
    {0xFE07, "PBN_TYPE_EXTRA_X"},
    {0xFF01, "PBN_TYPE_HINT_GROUP"},
    {0xFF02, "PBN_TYPE_HINT_PICTURE"},
    {0xFF03, "PBN_TYPE_HINT_RINGTONE"},
    {0xFF04, "PBN_TYPE_HINT_VOICEDIAL"},
    {0xFF05, "PBN_TYPE_SYNCUNIQUEID"},
    {0xFFFF, "PBN_TYPE_HINT_UNKNOWN"},};

// Compares each entry with the one before it, hence the start at 1. It is constexpr so that the
// static_assert below can run it.
constexpr bool IsSortedByType() {
  for (std::size_t i = 1; i < std::size(kTypeNames); ++i) {
    // Equal neighbours fail as well as descending ones, so a type entered twice is caught too;
    // otherwise the search would only ever find the first of the two.
    if (kTypeNames[i - 1].type >= kTypeNames[i].type) {
      return false;
    }
  }
  return true;
}
// A new type must go in at its numeric place: 0x010A, for example, would belong between 0x0109 and
// 0x0114.
static_assert(IsSortedByType());

}  // namespace

// The chunk records 0xFE01 and 0xFE02 have constants but no entry, so they give null like any
// unlisted value.
const char* GetTypeName(WORD type) {
  const auto* end = std::end(kTypeNames);
  // Finds the first entry whose type is not below the one asked for, which is the match or the
  // next larger type.
  const auto* it =
      std::lower_bound(std::begin(kTypeNames), end, type, [](const TypeName& entry, WORD value) { return entry.type < value; });
  // For 0x010A the search stops at 0x0114, and the mismatch gives null. The end test must come
  // first, as end cannot be dereferenced; the last entry, 0xFFFF, currently keeps every WORD from
  // getting that far.
  if (it == end || it->type != type) {
    return nullptr;
  }
  return it->name;
}

// The test against 0 is needed because GetTypeName returns a name for it. The other control
// values, 0x0001 to 0x0004, count as known, and so does 0xFFFF despite its name.
bool IsKnownType(WORD type) { return type != PBN_TYPE_UNKNOWN && GetTypeName(type) != nullptr; }
