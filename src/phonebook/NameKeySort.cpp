#include "src/phonebook/NameKeySort.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The digits of a key, most significant first: the 32 bytes of its units, then what is left
// of its length from the units in the key on (0 to 16, or 17 for a text that goes on): a text
// ending inside the key sorts before the longer ones it begins, and texts that go on past the
// key are told apart by packing their next units.
constexpr unsigned kByteDigits = 32;
constexpr unsigned kDigits = kByteDigits + 1;
constexpr std::uint32_t kGoesOn = CNameKey::kUnits + 1;
// Parts this small are put in order by comparing their keys.
constexpr std::size_t kSmall = 32;
// How far ahead of a bucket's front its keys are asked for.
constexpr std::uint32_t kAhead = 8;
// Parts this large whose next two units each have the same high byte throughout (names in
// Latin letters) are split by the low bytes of both at once: 65,536 buckets, a few hundred of
// them used. A large phonebook's keys then go through memory one time less, and the parts
// that come out of that first split are small enough for the caches. Below this size the
// buckets would cost more than the pass they save.
constexpr std::size_t kPairPart = std::size_t{1} << 16;
constexpr std::size_t kPairValues = std::size_t{1} << 16;

// `depth` is where the key's units start in its text; every text that gets that far is
// longer than `depth`.
std::uint32_t Rest(const CNameKey& key, std::uint32_t depth) {
  return std::min<std::uint32_t>(key.length - depth, kGoesOn);
}

class CDigit {
public:
  CDigit(unsigned digit, std::uint32_t depth)
      : m_length(digit == kByteDigits), m_word(digit / 8 % 4), m_shift(56 - 8 * (digit % 8)), m_depth(depth) {}
  unsigned operator()(const CNameKey& key) const {
    return m_length ? Rest(key, m_depth) : static_cast<unsigned>(key.units[m_word] >> m_shift) & 0xFFu;
  }

private:
  bool m_length;
  unsigned m_word;
  unsigned m_shift;
  std::uint32_t m_depth;
};

// Units `unit` and `unit` + 1 of a key: their high bytes, and their low bytes as one digit.
class CUnitPair {
public:
  explicit CUnitPair(unsigned unit) : m_word(unit / 4), m_shift(32 - 16 * (unit % 4)) {}
  // Two units in one word: shifted down to the low 32 bits, the first unit on top.
  [[nodiscard]] std::uint32_t Both(const CNameKey& key) const {
    return static_cast<std::uint32_t>(key.units[m_word] >> m_shift);
  }
  [[nodiscard]] static std::uint32_t HighBytes(std::uint32_t both) { return both & 0xFF00FF00u; }
  unsigned operator()(const CNameKey& key) const {
    const std::uint32_t both = Both(key);
    return ((both >> 8) & 0xFF00u) | (both & 0xFFu);
  }

private:
  unsigned m_word;
  unsigned m_shift;
};

bool SameUnits(const CNameKey& a, const CNameKey& b) {
  return a.units[0] == b.units[0] && a.units[1] == b.units[1] && a.units[2] == b.units[2] && a.units[3] == b.units[3];
}

bool Before(const CNameKey& a, const CNameKey& b, std::uint32_t depth) {
  for (std::size_t word = 0; word < 4; ++word) {
    if (a.units[word] != b.units[word]) {
      return a.units[word] < b.units[word];
    }
  }
  const std::uint32_t restA = Rest(a, depth);
  const std::uint32_t restB = Rest(b, depth);
  if (restA != restB) {
    return restA < restB;
  }
  return a.position < b.position;
}

// A part of the keys still to be put in order: [begin, end), equal in every digit before
// `digit` at `depth`.
struct CTask {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t depth = 0;
  unsigned digit = 0;
};

using CCounts = std::array<std::uint32_t, 256>;

// Every key swapped straight into its bucket (`by`), in place: the keys of a large phonebook
// take no second buffer. `heads` are the buckets' fronts, moved on as they fill; `tails`
// their ends.
template <typename Digit>
void Permute(CNameKey* data, std::uint32_t* heads, const std::uint32_t* tails, std::size_t buckets, const Digit& by) {
  for (unsigned bucket = 0; bucket < buckets; ++bucket) {
    while (heads[bucket] < tails[bucket]) {
      CNameKey key = data[heads[bucket]];
      for (unsigned to = by(key); to != bucket; to = by(key)) {
        // Each bucket is filled front to back: its next keys are asked for ahead, or the
        // swaps would wait for memory one after the other in a large phonebook.
        __builtin_prefetch(&data[std::min(heads[to] + kAhead, tails[to] - 1)]);
        std::swap(key, data[heads[to]++]);
      }
      data[heads[bucket]++] = key;
    }
  }
}

// The buckets of the parts split by two units at once, made when the first such part comes.
struct CPairBuckets {
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> heads;
};

// Puts a large part in order by the low bytes of two units at once when each unit's high byte
// is the same throughout, and hands each bucket on as a task past both units; false, with
// nothing moved, when they are not. `task.digit` is the high byte of the first unit, which
// lies in the same key word as the second.
bool SplitByUnitPair(CNameKey* keys, const CTask& task, std::vector<CTask>& tasks, CPairBuckets& buckets) {
  CNameKey* const data = keys + task.begin;
  const std::size_t size = task.end - task.begin;
  const CUnitPair pair(task.digit / 2);
  if (buckets.starts.empty()) {
    buckets.starts.resize(kPairValues + 1);
    buckets.heads.resize(kPairValues);
  }
  std::vector<std::uint32_t>& starts = buckets.starts;
  std::fill(starts.begin(), starts.end(), 0u);
  const std::uint32_t high = CUnitPair::HighBytes(pair.Both(data[0]));
  for (std::size_t at = 0; at < size; ++at) {
    if (CUnitPair::HighBytes(pair.Both(data[at])) != high) {
      return false;
    }
    ++starts[pair(data[at]) + 1];
  }
  const unsigned after = task.digit + 4;
  if (starts[pair(data[0]) + 1] == size) {
    tasks.push_back({task.begin, task.end, task.depth, after});
    return true;
  }
  for (std::size_t value = 0; value < kPairValues; ++value) {
    starts[value + 1] += starts[value];
  }
  std::copy(starts.begin(), starts.end() - 1, buckets.heads.begin());
  Permute(data, buckets.heads.data(), starts.data() + 1, kPairValues, pair);
  // Pushed last one first, so that they are taken front to back.
  for (std::size_t value = kPairValues; value-- > 0;) {
    if (starts[value + 1] - starts[value] > 1) {
      tasks.push_back({task.begin + starts[value], task.begin + starts[value + 1], task.depth, after});
    }
  }
  return true;
}

// Four units as they stand in the text, the first in the top bits.
std::uint64_t PackFour(const char16_t* units) {
  return (std::uint64_t{units[0]} << 48) | (std::uint64_t{units[1]} << 32) | (std::uint64_t{units[2]} << 16) |
         std::uint64_t{units[3]};
}

// Puts a small part in order by insertion, then hands the texts that agree in all units of
// their keys and go on past them to a deeper task.
void FinishSmall(CNameKey* keys, const CTask& task, std::vector<CTask>& tasks, const INameKeyTexts& texts) {
  CNameKey* const data = keys + task.begin;
  const std::size_t size = task.end - task.begin;
  if (task.digit == kDigits) {
    // Equal in every digit: equal texts (or texts that go on alike), by position.
    const auto byPosition = [](const CNameKey& a, const CNameKey& b) { return a.position < b.position; };
    if (!std::is_sorted(data, data + size, byPosition)) {
      std::sort(data, data + size, byPosition);
    }
  } else {
    for (std::size_t at = 1; at < size; ++at) {
      const CNameKey key = data[at];
      std::size_t to = at;
      for (; to > 0 && Before(key, data[to - 1], task.depth); --to) {
        data[to] = data[to - 1];
      }
      data[to] = key;
    }
  }
  for (std::size_t begin = 0; begin < size;) {
    std::size_t end = begin + 1;
    if (Rest(data[begin], task.depth) == kGoesOn) {
      while (end < size && SameUnits(data[end], data[begin]) && Rest(data[end], task.depth) == kGoesOn) {
        ++end;
      }
    }
    if (end - begin > 1) {
      const std::uint32_t depth = task.depth + static_cast<std::uint32_t>(CNameKey::kUnits);
      for (std::size_t at = begin; at < end; ++at) {
        data[at].Pack(texts.Text(data[at].position), depth);
      }
      tasks.push_back({static_cast<std::uint32_t>(task.begin + begin), static_cast<std::uint32_t>(task.begin + end),
                       depth, 0});
    }
    begin = end;
  }
}

}  // namespace

void CNameKey::Pack(std::u16string_view text, std::size_t from) {
  length = static_cast<std::uint32_t>(text.size());
  if (from + kUnits <= text.size()) {
    const char16_t* const at = text.data() + from;
    for (std::size_t word = 0; word < 4; ++word) {
      units[word] = PackFour(at + word * 4);
    }
    return;
  }
  char16_t padded[kUnits] = {};
  if (from < text.size()) {
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), padded);
  }
  for (std::size_t word = 0; word < 4; ++word) {
    units[word] = PackFour(padded + word * 4);
  }
}

void SortNameKeys(std::span<CNameKey> keys, const INameKeyTexts& texts) {
  std::vector<CTask> tasks;
  CPairBuckets pairBuckets;
  if (keys.size() > 1) {
    tasks.push_back({0, static_cast<std::uint32_t>(keys.size()), 0, 0});
  }
  while (!tasks.empty()) {
    const CTask task = tasks.back();
    tasks.pop_back();
    const std::size_t size = task.end - task.begin;
    if (size <= kSmall || task.digit == kDigits) {
      FinishSmall(keys.data(), task, tasks, texts);
      continue;
    }
    // Where a pair of units in one key word starts: units 0-1 or 2-3 of the word.
    if (size >= kPairPart && task.digit % 4 == 0 && task.digit < kByteDigits &&
        SplitByUnitPair(keys.data(), task, tasks, pairBuckets)) {
      continue;
    }
    CNameKey* const data = keys.data() + task.begin;

    // Counted two digits at once: of a name in Latin letters every other byte is 0, and a
    // digit that is the same throughout is passed over without moving the keys.
    CCounts counts{};
    CCounts nextCounts{};
    const CDigit digit(task.digit, task.depth);
    const bool withNext = task.digit + 1 < kDigits;
    const CDigit next(withNext ? task.digit + 1 : task.digit, task.depth);
    for (std::size_t at = 0; at < size; ++at) {
      ++counts[digit(data[at])];
      if (withNext) {
        ++nextCounts[next(data[at])];
      }
    }
    const bool digitSame = counts[digit(data[0])] == size;
    const bool nextSame = withNext && nextCounts[next(data[0])] == size;
    if (digitSame && (nextSame || !withNext)) {
      tasks.push_back({task.begin, task.end, task.depth, std::min(task.digit + 2, kDigits)});
      continue;
    }
    const CDigit& by = digitSame ? next : digit;
    const CCounts& byCounts = digitSame ? nextCounts : counts;
    const unsigned after = digitSame ? task.digit + 2 : task.digit + 1;

    CCounts heads{};
    CCounts tails{};
    std::uint32_t sum = 0;
    for (std::size_t bucket = 0; bucket < heads.size(); ++bucket) {
      heads[bucket] = sum;
      sum += byCounts[bucket];
      tails[bucket] = sum;
    }
    Permute(data, heads.data(), tails.data(), heads.size(), by);
    // The buckets pushed last one first, so that they are taken front to back while they are
    // fresh in the caches.
    std::uint32_t end = static_cast<std::uint32_t>(size);
    for (std::size_t bucket = byCounts.size(); bucket-- > 0;) {
      const std::uint32_t count = byCounts[bucket];
      const std::uint32_t begin = end - count;
      if (count > 1) {
        tasks.push_back({task.begin + begin, task.begin + end, task.depth, after});
      }
      end = begin;
    }
  }
}
