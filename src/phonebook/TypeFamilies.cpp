/*
 * Keeps the type groups as constant arrays and answers two kinds of question from them. The
 * yes-or-no tests search one array, while the family getters hand out views of whole lists for the
 * caller to walk in order. The views point at arrays that live as long as the program, so callers
 * may keep them.
 */
#include "src/phonebook/TypeFamilies.h"

#include <algorithm>
#include <array>

#include "src/phonebook/PhonebookTypes.h"

namespace {

// Serves both as the first text family and as the list behind IsEmailType, so a type added here
// changes both.
constexpr std::array<WORD, 4> kEmail = {PBN_TYPE_EMAIL, PBN_TYPE_HOME_EMAIL, PBN_TYPE_WORK_EMAIL, PBN_TYPE_PREF_EMAIL};
constexpr std::array<WORD, 3> kWeb = {PBN_TYPE_URL, PBN_TYPE_WORK_URL, PBN_TYPE_HOME_URL};
constexpr std::array<WORD, 3> kOrganisation = {PBN_TYPE_OCCUPATION, PBN_TYPE_COMPANY, PBN_TYPE_UNIT};
// The middle name is also in kNameOrLabel; the nickname is not.
constexpr std::array<WORD, 2> kOtherNames = {PBN_TYPE_NICKNAME, PBN_TYPE_MIDDLE_NAME};
constexpr std::array<WORD, 5> kMobile = {PBN_TYPE_MOBILE, PBN_TYPE_HOME_MOBILE, PBN_TYPE_WORK_MOBILE,
                                         PBN_TYPE_PREF_MOBILE, PBN_TYPE_CAR_MOBILE};
// The mobile fax counts as a fax and is not in kMobile.
constexpr std::array<WORD, 6> kFax = {PBN_TYPE_FAX,     PBN_TYPE_HOME_FAX, PBN_TYPE_WORK_FAX,
                                      PBN_TYPE_PREF_FAX, PBN_TYPE_CAR_FAX,  PBN_TYPE_MOBILE_FAX};
constexpr std::array<WORD, 3> kModem = {PBN_TYPE_MODEM, PBN_TYPE_HOME_MODEM, PBN_TYPE_WORK_MODEM};

constexpr std::array<WORD, 7> kNameOrLabel = {PBN_TYPE_FIRST_NAME,  PBN_TYPE_LAST_NAME,   PBN_TYPE_MIDDLE_NAME,
                                              PBN_TYPE_NAME_PREFIX, PBN_TYPE_NAME_SUFFIX, PBN_TYPE_FORMAL_NAME,
                                              PBN_TYPE_LABEL};
constexpr std::array<WORD, 7> kAddressFields = {PBN_TYPE_CITY,   PBN_TYPE_STATE, PBN_TYPE_ZIP,    PBN_TYPE_COUNTRY,
                                                PBN_TYPE_STREET, PBN_TYPE_POBOX, PBN_TYPE_ADDREXT};

// The order of the entries is the order callers see.
const std::array<std::span<const WORD>, 4> kTextFamilies = {kEmail, kWeb, kOrganisation, kOtherNames};
const std::array<std::span<const WORD>, 3> kNumberFamilies = {kMobile, kFax, kModem};

// The length is a template parameter so that lists of different sizes share one linear search.
template <std::size_t N>
bool Contains(const std::array<WORD, N>& types, WORD type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

bool IsEmailType(WORD type) { return Contains(kEmail, type); }
bool IsNameOrLabelType(WORD type) { return Contains(kNameOrLabel, type); }
bool IsAddressFieldType(WORD type) { return Contains(kAddressFields, type); }

std::span<const std::span<const WORD>> TextFamilies() { return kTextFamilies; }
std::span<const std::span<const WORD>> NumberFamilies() { return kNumberFamilies; }
