// The phonebook container on a generated phonebook: the filter pass of the list (item test
// with a search text, the rows of every item put into row order), merging one phonebook
// into another, and applying a class's parameters to every item.
//
// Targets: filter and sort over 100,000 items under 50 ms; merging 10,000 items under 100 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "src/phonebook/CSimplePhonebookFilter.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

const char16_t* const kFirstNames[] = {u"Jan", u"Petra", u"Tomáš", u"Eva", u"Jiří", u"Lucie", u"Martin", u"Zoë",
                                       u"Luis", u"Anna", u"Nguyễn", u"Olga", u"Pavel", u"Marie", u"Élodie", u"Karel"};
const char16_t* const kLastNames[] = {u"Novák", u"Svobodová", u"Dvořák", u"Müller", u"Schmidt", u"García",
                                      u"Kowalski", u"Smith", u"Horák", u"Černá", u"Rossi", u"Jansen",
                                      u"Nowak", u"Petrov", u"Larsen", u"O’Brien"};

std::u16string Digits(std::mt19937& random, int count) {
  std::u16string text = u"+420";
  for (int i = 0; i < count; ++i) {
    text.push_back(static_cast<char16_t>(u'0' + random() % 10));
  }
  return text;
}

// `count` items with names, a label, two or three numbers and sometimes an e-mail; every
// tenth position is empty.
void Fill(CPhonebook& phonebook, DWORD count, DWORD firstNumber = 0) {
  std::mt19937 random(12345 + firstNumber);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD number = firstNumber + i;
    std::unique_ptr<CClassStream> stream = phonebook.CreateStreamObject(number);
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetIndex(number + 1);
    if (i % 10 != 9) {
      const std::u16string first = kFirstNames[random() % 16];
      const std::u16string last = kLastNames[random() % 16];
      item->SetLabel(last + u" " + first);
      (void)item->SetNameField(PBN_TYPE_FIRST_NAME, first);
      (void)item->SetNameField(PBN_TYPE_LAST_NAME, last);
      item->AddNumberPart(PBN_TYPE_HOME, Digits(random, 9), kDefaultNumberType);
      item->AddNumberPart(PBN_TYPE_MOBILE, Digits(random, 9), kDefaultNumberType);
      if (random() % 3 == 0) {
        item->AddNumberPart(PBN_TYPE_WORK, Digits(random, 9), kDefaultNumberType);
      }
      if (random() % 2 == 0) {
        (void)item->AddText(PBN_TYPE_EMAIL, u"someone@example.com");
      }
    }
    (void)phonebook.AddStream(stream);
  }
}

CPhonebook& Large() {
  static CPhonebook* phonebook = [] {
    auto* made = new CPhonebook;
    Fill(*made, 100000);
    return made;
  }();
  return *phonebook;
}

void BM_FilterWithSearch(benchmark::State& state, const char16_t* search) {
  CPhonebook& phonebook = Large();
  CSimplePhonebookFilter filter;
  filter.SetSearchText(search);
  std::vector<CRawItemPart*> rows;
  for (auto _ : state) {
    if (phonebook.Filter(rows, filter, nullptr) != 0) {
      state.SkipWithError("filter failed");
    }
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["items/s"] = benchmark::Counter(100000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_FilterWithSearch, no_search, u"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterWithSearch, substring, u"*dvor*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterWithSearch, prefix_with_wildcard, u"n?v*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterWithSearch, no_match, u"*zzzz*")->Unit(benchmark::kMillisecond);

// The pass without the item test, to tell the search from the rows and their order.
void BM_FilterRowsOnly(benchmark::State& state) {
  class CAcceptAll final : public IPhonebookFilter {
  public:
    std::u16string GetSearchText() const override { return std::u16string(); }
    bool TestItem(const CPhonebookItem& item, const CWildcardPattern&) const override { return !item.IsEmpty(); }
    bool HasTypeFilter() const override { return false; }
    bool TestType(WORD) const override { return true; }
  };
  CPhonebook& phonebook = Large();
  CAcceptAll filter;
  std::vector<CRawItemPart*> rows;
  for (auto _ : state) {
    (void)phonebook.Filter(rows, filter, nullptr);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_FilterRowsOnly)->Unit(benchmark::kMillisecond);

// Folding and matching alone, over the same names.
void BM_SearchOnly(benchmark::State& state) {
  std::vector<CClassStream*> streams;
  (void)Large().GetSortedStreams(streams);
  const CWildcardPattern pattern(u"*dvor*");
  for (auto _ : state) {
    std::size_t matches = 0;
    for (const CClassStream* stream : streams) {
      matches += ItemMatchesSearch(*static_cast<const CPhonebookItem*>(stream), pattern) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matches);
  }
}
BENCHMARK(BM_SearchOnly)->Unit(benchmark::kMillisecond);

// 10,000 items into an empty phonebook that grows, and into one with 10,000 free positions
// after 10,000 used ones.
void BM_MergeFrom(benchmark::State& state) {
  const bool grow = state.range(0) != 0;
  CPhonebook source;
  Fill(source, 10000);
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<CPhonebook>();
    if (!grow) {
      Fill(*target, 10000);
      for (DWORD number = 10000; number < 20000; ++number) {
        std::unique_ptr<CClassStream> empty = target->CreateStreamObject(number);
        (void)target->AddStream(empty);
      }
    }
    state.ResumeTiming();
    if (target->MergeFrom(source, grow) != 0) {
      state.SkipWithError("merge failed");
    }
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeFrom)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A class's parameters over 10,000 items (the loading tasks do this once per phonebook).
void BM_ApplyParameters(benchmark::State& state) {
  CPhonebookParameters parameters;
  auto& names = parameters.GetFormat().AddSection(1);
  names.limits = {{PBN_TYPE_FIRST_NAME, 20}, {PBN_TYPE_LAST_NAME, 20}};
  auto& numbers = parameters.GetFormat().AddSection(3);
  numbers.limits = {{PBN_TYPE_NUMBER, 20}, {PBN_TYPE_HOME, 20}, {PBN_TYPE_MOBILE, 20}};
  parameters.SetFlags(1u << PBPARAM_SAMELABELS_SHIFT);
  for (auto _ : state) {
    state.PauseTiming();
    CPhonebook phonebook;
    Fill(phonebook, 10000);
    state.ResumeTiming();
    DWORD flags = 0;
    (void)phonebook.ApplyParameters(parameters, parameters.GetStreamCounter(), flags, false);
    state.PauseTiming();
    phonebook.FreeContent();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyParameters)->Unit(benchmark::kMillisecond);

}  // namespace
