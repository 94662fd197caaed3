// The number-to-name map of the dial dialog over 250,000 numbers (125,000 contacts with two
// numbers each, every tenth number also on a second phone): building it from the contacts, and
// looking up a number that is in it and one that is not, as the dialog does (tag 0, the text
// as typed, no normalising). Beside each, a plain hash map sized for the same keys, made with
// the same key function, in the same run.
//
// Targets: building at most 100 ms; a lookup at most 1 us when the number is there and 0.3 us
// when it is not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/contacts/CContact.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CPhonebook.h"
#include "src/dialogs/CResolveMap.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

constexpr DWORD kContacts = 125000;

std::u16string Number(std::uint64_t value) {
  std::u16string text = u"+420";
  std::u16string digits;
  for (int i = 0; i < 9; ++i) {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  }
  return text + digits;
}

struct Fixture {
  std::vector<std::unique_ptr<newapi::CPhonebook>> phonebooks;  // phone 1, phone 2
  std::vector<std::u16string> present;
  std::vector<std::u16string> absent;
};

// Numbers drawn without repeats from 10^9; those not drawn are the absent ones.
const Fixture& Made() {
  static const Fixture fixture = [] {
    Fixture made;
    std::mt19937_64 random(77);
    std::vector<std::uint64_t> values;
    for (std::uint64_t i = 0; i < 2 * kContacts + 100000; ++i) {
      values.push_back(i * 2857 + random() % 2857);  // increasing and below 10^9, so distinct
    }
    std::shuffle(values.begin(), values.end(), random);
    const char16_t* const firsts[] = {u"Jan", u"Petra", u"Tomáš", u"Eva", u"Jiří", u"Lucie"};
    const char16_t* const lasts[] = {u"Novák", u"Svobodová", u"Dvořák", u"Černá", u"Procházka"};
    ::CPhonebook first;
    ::CPhonebook second;
    DWORD secondCount = 0;
    for (DWORD n = 0; n < kContacts; ++n) {
      std::unique_ptr<CClassStream> stream = first.CreateStreamObject(n);
      auto* item = static_cast<CPhonebookItem*>(stream.get());
      item->SetIndex(n + 1);
      (void)item->SetNameField(PBN_TYPE_FIRST_NAME, firsts[n % 6]);
      (void)item->SetNameField(PBN_TYPE_LAST_NAME, std::u16string(lasts[n % 5]) + u" " + Number(n).substr(8));
      const std::u16string mobile = Number(values[2 * n]);
      const std::u16string home = Number(values[2 * n + 1]);
      item->AddNumberPart(PBN_TYPE_MOBILE, mobile, kDefaultNumberType);
      item->AddNumberPart(PBN_TYPE_HOME, home, kDefaultNumberType);
      made.present.push_back(mobile);
      made.present.push_back(home);
      if (n % 5 == 0) {
        std::unique_ptr<CClassStream> copy = second.CreateStreamObject(secondCount);
        auto* other = static_cast<CPhonebookItem*>(copy.get());
        other->SetIndex(++secondCount);
        other->SetLabel(u"Other phone");
        other->AddNumberPart(PBN_TYPE_MOBILE, mobile, kDefaultNumberType);
        (void)second.AddStream(copy);
      }
      (void)first.AddStream(stream);
    }
    for (std::size_t i = 2 * kContacts; i < values.size(); ++i) {
      made.absent.push_back(Number(values[i]));
    }
    for (::CPhonebook* classic : {&first, &second}) {
      auto contacts = std::make_unique<newapi::CPhonebook>(0);
      if (contacts->Build(*classic, false) != 0) {
        std::abort();
      }
      made.phonebooks.push_back(std::move(contacts));
    }
    std::shuffle(made.present.begin(), made.present.end(), random);
    return made;
  }();
  return fixture;
}

// A plain map as the floor: sized hash map of the same keys, values in a vector per key.
using PlainMap = std::unordered_map<std::u16string, std::vector<SMapValueType>>;
void FillPlain(PlainMap& plain, const Fixture& fixture) {
  plain.reserve(2 * kContacts);
  DWORD tag = 1;
  for (const auto& phonebook : fixture.phonebooks) {
    for (const auto& [stream, contact] : phonebook->GetContacts()) {
      const std::u16string name = contact->GetDisplayName();
      for (const auto& entry : contact->GetEntries()) {
        if (entry && (entry->GetType() >> 8) == 0x01) {
          plain[CResolveMap::NormaliseNumber(entry->GetText())].push_back(SMapValueType{name, tag, {}});
        }
      }
    }
    ++tag;
  }
}

// Seconds to build the map over every phonebook of the fixture, as the dial dialog does; the
// map is freed after the clock stops.
double TimedMapBuild(const Fixture& fixture) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto map = std::make_unique<CResolveMap>();
  DWORD tag = 1;
  for (const auto& phonebook : fixture.phonebooks) {
    map->AddPhonebook(tag++, *phonebook);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(map->Size());
  return seconds;
}

void BM_Build(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Fixture& fixture = Made();
  double mapSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    mapSeconds += TimedMapBuild(fixture);
    {
      auto start = Clock::now();
      PlainMap plain;
      FillPlain(plain, fixture);
      plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      benchmark::DoNotOptimize(plain.size());
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["map_ms"] = mapSeconds * 1000 / runs;
  state.counters["plain_ms"] = plainSeconds * 1000 / runs;
  state.counters["map_per_plain"] = mapSeconds / plainSeconds;
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(5);

// The map built again and again with nothing in between: BM_Build's map follows the plain
// map's hundreds of thousands of freed blocks, which the heap sorts, ten thousand at a time,
// for every large block asked of it next. This is the map's own share.
void BM_BuildAlone(benchmark::State& state) {
  const Fixture& fixture = Made();
  double mapSeconds = 0;
  for (auto _ : state) {
    mapSeconds += TimedMapBuild(fixture);
  }
  state.counters["map_ms"] = mapSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lookup(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bool present = state.range(0) != 0;
  const Fixture& fixture = Made();
  CResolveMap map;
  DWORD tag = 1;
  for (const auto& phonebook : fixture.phonebooks) {
    map.AddPhonebook(tag++, *phonebook);
  }
  PlainMap plain;
  FillPlain(plain, fixture);
  const std::vector<std::u16string>& texts = present ? fixture.present : fixture.absent;
  std::u16string name;
  std::size_t found = 0;
  double mapSeconds = 0;
  double plainSeconds = 0;
  std::size_t lookups = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (const std::u16string& text : texts) {
      found += map.Lookup(text.c_str(), name, 0, false) ? 1 : 0;
    }
    mapSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (const std::u16string& text : texts) {
      const auto it = plain.find(CResolveMap::NormaliseNumber(text));
      if (it != plain.end()) {
        name = it->second.front().name;
        ++found;
      }
    }
    plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    lookups += texts.size();
  }
  benchmark::DoNotOptimize(found);
  if (found != (present ? 2 * lookups : 0)) {
    state.SkipWithError("a lookup answered wrongly");
  }
  state.counters["map_us"] = mapSeconds * 1e6 / static_cast<double>(lookups);
  state.counters["plain_us"] = plainSeconds * 1e6 / static_cast<double>(lookups);
}
BENCHMARK(BM_Lookup)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
