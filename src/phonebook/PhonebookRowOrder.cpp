#include "src/phonebook/PhonebookRowOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "src/phonebook/CRawPhonebookItem.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

constexpr std::array<WORD, 31> kRanking = {
    PBN_TYPE_LABEL,       PBN_TYPE_NAME_PREFIX,    PBN_TYPE_FIRST_NAME, PBN_TYPE_MIDDLE_NAME, PBN_TYPE_LAST_NAME,
    PBN_TYPE_NAME_SUFFIX, PBN_TYPE_NICKNAME,       PBN_TYPE_MOBILE,     PBN_TYPE_WORK_MOBILE, PBN_TYPE_HOME_MOBILE,
    PBN_TYPE_MOBILE_FAX,  PBN_TYPE_MOBILE_MODEM,   PBN_FORMAT_NUMBER,   PBN_TYPE_EMAIL,       PBN_TYPE_WORK_EMAIL,
    PBN_TYPE_HOME_EMAIL,  PBN_FORMAT_ADDRESS,      PBN_TYPE_OVI,        PBN_TYPE_GIZMO,       PBN_TYPE_FACEBOOK,
    PBN_TYPE_MSN,         PBN_TYPE_YAHOO,          PBN_TYPE_GOOGLE,     PBN_TYPE_SKYPE,       PBN_TYPE_JABBER,
    PBN_TYPE_AIM,         PBN_TYPE_ICQ,            PBN_TYPE_QQ,         PBN_TYPE_NETMEETING,  PBN_TYPE_GG,
    PBN_FORMAT_TEXT,
};
constexpr BYTE kUnranked = 31;

constexpr BYTE PlaceOf(WORD value) {
  for (std::size_t i = 0; i < kRanking.size(); ++i) {
    if (kRanking[i] == value) {
      return static_cast<BYTE>(i);
    }
  }
  return kUnranked;
}

// Every type's rank, worked out once (the filter pass sorts many thousands of rows).
const std::array<BYTE, 0x10000>& RankTable() {
  static const std::array<BYTE, 0x10000> table = [] {
    std::array<BYTE, 0x10000> ranks{};
    for (std::size_t type = 0; type < ranks.size(); ++type) {
      const WORD value = static_cast<WORD>(type);
      ranks[type] = std::min(PlaceOf(value), PlaceOf(PbnFormat(value)));
    }
    return ranks;
  }();
  return table;
}

bool IsDefault(const CRawItemPart& part) {
  const CRawPhonebookItem* owner = part.GetOwner();
  return owner != nullptr && owner->IsDefaultPart(part);
}

// (not default, rank, type): ascending is row order.
using RowKey = std::tuple<bool, BYTE, WORD>;
RowKey KeyOf(const CRawItemPart& part) {
  return RowKey{!IsDefault(part), GetTypeRank(part.GetType()), part.GetType()};
}

}  // namespace

BYTE GetTypeRank(WORD type) { return RankTable()[type]; }

bool RowComesBefore(const CRawItemPart& a, const CRawItemPart& b) { return KeyOf(a) < KeyOf(b); }

void SortRows(std::vector<CRawItemPart*>& rows, std::size_t begin, std::size_t end) {
  if (end <= begin + 1) {
    return;
  }
  // Items have a handful of rows: keys beside the rows, then a stable sort, so rows ranked
  // equal keep their list order. A few rows are sorted by insertion on the stack (the name
  // index sorts the rows of every item when a phonebook is first shown).
  constexpr std::size_t kFew = 16;
  if (end - begin <= kFew) {
    // The key packed into one number that orders as the key does.
    std::array<std::pair<std::uint32_t, CRawItemPart*>, kFew> few;
    const std::size_t count = end - begin;
    for (std::size_t i = 0; i < count; ++i) {
      CRawItemPart* const row = rows[begin + i];
      const auto [notDefault, rank, type] = KeyOf(*row);
      const std::uint32_t packed = (std::uint32_t{notDefault} << 24) | (std::uint32_t{rank} << 16) | type;
      std::size_t to = i;
      for (; to > 0 && packed < few[to - 1].first; --to) {
        few[to] = few[to - 1];
      }
      few[to] = {packed, row};
    }
    for (std::size_t i = 0; i < count; ++i) {
      rows[begin + i] = few[i].second;
    }
    return;
  }
  thread_local std::vector<std::pair<RowKey, CRawItemPart*>> keyed;
  keyed.clear();
  for (std::size_t i = begin; i < end; ++i) {
    keyed.emplace_back(KeyOf(*rows[i]), rows[i]);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    rows[begin + i] = keyed[i].second;
  }
}
