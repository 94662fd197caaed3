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

    // Every key swapped straight into its bucket, in place: the keys of a large phonebook
    // take no second buffer.
    CCounts heads{};
    CCounts tails{};
    std::uint32_t sum = 0;
    for (std::size_t bucket = 0; bucket < heads.size(); ++bucket) {
      heads[bucket] = sum;
      sum += byCounts[bucket];
      tails[bucket] = sum;
    }
    for (unsigned bucket = 0; bucket < heads.size(); ++bucket) {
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
