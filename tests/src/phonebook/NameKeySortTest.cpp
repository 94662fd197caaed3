// The radix sort of name keys against a plain stable sort of the texts themselves: the same
// order for names that differ only past the packed units, end inside them, hold units with
// high bytes, 0 units or surrogates, and for many equal names whose positions come in any
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "src/phonebook/NameKeySort.h"

namespace {

class CTexts final : public INameKeyTexts {
public:
  explicit CTexts(std::vector<std::u16string> texts) : m_texts(std::move(texts)) {}
  std::u16string_view Text(std::uint32_t position) const override { return m_texts[position]; }
  const std::vector<std::u16string>& All() const { return m_texts; }

private:
  std::vector<std::u16string> m_texts;
};

// The positions in name order, by the sort under test, the keys made in `inputOrder`.
std::vector<std::uint32_t> Sorted(const CTexts& texts, const std::vector<std::uint32_t>& inputOrder) {
  std::vector<CNameKey> keys;
  for (const std::uint32_t position : inputOrder) {
    CNameKey& key = keys.emplace_back();
    key.Pack(texts.Text(position));
    key.position = position;
  }
  SortNameKeys(keys, texts);
  std::vector<std::uint32_t> positions;
  for (const CNameKey& key : keys) {
    positions.push_back(key.position);
  }
  return positions;
}

// The positions in name order by comparing the texts, equal texts by position.
std::vector<std::uint32_t> Expected(const CTexts& texts) {
  std::vector<std::uint32_t> positions(texts.All().size());
  std::iota(positions.begin(), positions.end(), 0u);
  std::stable_sort(positions.begin(), positions.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return texts.All()[a] < texts.All()[b]; });
  return positions;
}

std::vector<std::uint32_t> Shuffled(std::size_t count, std::mt19937& random) {
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

TEST(NameKeySortTest, EdgesOfThePackedUnitsOrderAsTheTexts) {
  const std::u16string sixteen = u"abcdefghijklmnop";
  const std::u16string longName = sixteen + sixteen + u"qrstuvwxyz";
  std::vector<std::u16string> names = {
      u"",
      u"",
      u"a",
      u"a",
      std::u16string(u"a\0", 2),             // a 0 unit sorts after the end of the text
      std::u16string(u"a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0b", 18),
      sixteen.substr(0, 15),
      sixteen,
      sixteen + u"a",
      sixteen + u"b",
      sixteen + std::u16string(u"\0", 1),
      sixteen.substr(0, 8) + u"zzzzzzzz" + u"a",
      sixteen.substr(0, 8) + u"zzzzzzzz" + u"a",
      longName,
      longName,
      longName + u"a",
      longName.substr(0, 40),
      longName.substr(0, 32),
      longName.substr(0, 33),
      std::u16string(u"\xFFFF"),
      std::u16string(u"\x0100" u"a"),
      std::u16string(u"\x00FF" u"b"),
      std::u16string(u"\xD83D\xDE00" u" smile"),  // a surrogate pair above every BMP letter
      std::u16string(u"\xD83D\xDE01"),
      std::u16string(u"\x4E2D\x6587"),
      u"zzz",
  };
  // Each name also twice more, so that equal names meet in every kind of part.
  const std::size_t distinct = names.size();
  for (std::size_t copy = 0; copy < 2; ++copy) {
    for (std::size_t at = 0; at < distinct; ++at) {
      names.push_back(names[at]);
    }
  }
  const CTexts texts(names);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(Sorted(texts, Shuffled(names.size(), random)), Expected(texts)) << "round " << round;
  }
}

TEST(NameKeySortTest, LargeSetsWithManyEqualAndLongNamesOrderAsTheTexts) {
  // Few letters (some with high bytes) and lengths around the packed units, so that parts
  // stay large through many digits and long names go deeper more than once.
  const char16_t letters[] = {u'a', u'b', u' ', u'\x00E9', u'\x0161', u'\x4E2D'};
  std::mt19937 random(11);
  for (const std::size_t count : {std::size_t{40}, std::size_t{3000}, std::size_t{60000}}) {
    std::vector<std::u16string> names;
    std::vector<std::u16string> stems;
    for (int stem = 0; stem < 50; ++stem) {
      std::u16string text;
      const std::size_t length = random() % 40;
      for (std::size_t at = 0; at < length; ++at) {
        text.push_back(letters[random() % std::size(letters)]);
      }
      stems.push_back(text);
    }
    for (std::size_t at = 0; at < count; ++at) {
      std::u16string name = stems[random() % stems.size()];
      const std::size_t tail = random() % 3;
      for (std::size_t unit = 0; unit < tail; ++unit) {
        name.push_back(letters[random() % 2]);
      }
      names.push_back(name);
    }
    const CTexts texts(names);
    std::vector<std::uint32_t> inOrder(count);
    std::iota(inOrder.begin(), inOrder.end(), 0u);
    EXPECT_EQ(Sorted(texts, inOrder), Expected(texts)) << count << " in position order";
    EXPECT_EQ(Sorted(texts, Shuffled(count, random)), Expected(texts)) << count << " shuffled";
  }
}

TEST(NameKeySortTest, PartsLargeEnoughToSplitByTwoUnitsOrderAsTheTexts) {
  // Sets of more than 65,536 names: Latin letters, which are split two units at once; names
  // that share 16 units and go on, which are split so again past the key; names whose second
  // unit has a high byte in some of them only, which are split a byte at a time instead.
  struct CSet {
    const char* what;
    std::u16string prefix;
    std::u16string second;  // one of these units after the prefix, when not empty
    std::u16string letters;
    std::size_t longest;
  };
  const CSet sets[] = {
      {"latin letters", u"", u"", u"abcdefghijklmnopqrstuvwxyz ", 12},
      {"sharing 16 units", u"Abcdefghijklmnop", u"", u"abc", 6},
      {"a high byte in the second unit", u"x", u"a\x0161\x00E9", u"abc ", 10},
  };
  std::mt19937 random(13);
  for (const CSet& set : sets) {
    std::vector<std::u16string> names;
    for (std::size_t at = 0; at < 90000; ++at) {
      std::u16string name = set.prefix;
      if (!set.second.empty()) {
        name.push_back(set.second[random() % set.second.size()]);
      }
      const std::size_t length = random() % (set.longest + 1);
      for (std::size_t unit = 0; unit < length; ++unit) {
        name.push_back(set.letters[random() % set.letters.size()]);
      }
      names.push_back(name);
    }
    const CTexts texts(names);
    std::vector<std::uint32_t> inOrder(names.size());
    std::iota(inOrder.begin(), inOrder.end(), 0u);
    EXPECT_EQ(Sorted(texts, inOrder), Expected(texts)) << set.what << " in position order";
    EXPECT_EQ(Sorted(texts, Shuffled(names.size(), random)), Expected(texts)) << set.what << " shuffled";
  }
}

TEST(NameKeySortTest, NoKeysAndOneKeyAreLeftAsTheyAre) {
  const CTexts texts({u"only one, longer than the sixteen packed units"});
  std::vector<CNameKey> keys;
  SortNameKeys(keys, texts);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(Sorted(texts, {0}), (std::vector<std::uint32_t>{0}));
}

}  // namespace
