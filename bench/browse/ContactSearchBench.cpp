// The phonebook list's search as the user types it: one refresh per keystroke (the filter
// pass with the search text, name order, grouping) over a generated phonebook of 100,000
// entries, timed keystroke by keystroke, with the 50th and 99th percentile of the script.
//
// The script types seven names letter by letter and deletes them again, twice: 340
// keystrokes, among them the empty search (every row) after each name. Each text is wrapped
// "*text*" as the browse dialog does. Target: p99 at most 16 ms.
//
// Beside it, the same script through the pass in stream order with the rows reordered by
// name afterwards (what the list did before it kept a name order), and the first refresh of a
// fresh phonebook (the name index made), from 10,000 to 1,000,000 entries, against n log n.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/browse/phonebook/CPhonebookFilter.h"
#include "src/browse/phonebook/PhonebookRowGroups.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/PhonebookTypes.h"

namespace {

const char16_t* const kFirstNames[] = {
    u"Jan",   u"Petra",  u"Tomáš", u"Eva",   u"Jiří",   u"Lucie", u"Martin", u"Zoë",   u"Luis",  u"Anna",
    u"Olga",  u"Pavel",  u"Marie", u"Élodie", u"Karel", u"Jana",  u"Petr",   u"Hana",  u"David", u"Lenka",
    u"Josef", u"Tereza", u"Jakub", u"Kateřina", u"Lukáš", u"Věra", u"Miroslav", u"Alena", u"Ondřej", u"Ivana"};
const char16_t* const kSyllables[] = {u"no", u"vák", u"svo", u"bo", u"do", u"vá", u"dvo", u"řák", u"mül", u"ler",
                                      u"ho", u"rák", u"čer", u"ná", u"pro", u"chá", u"zka", u"ku", u"če", u"ro",
                                      u"ve", u"se", u"lý", u"ma", u"reš", u"po", u"spí", u"šil", u"ja", u"neč"};

std::u16string LastName(std::mt19937& random) {
  std::u16string name;
  const int syllables = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) {
    name += kSyllables[random() % std::size(kSyllables)];
  }
  name[0] = static_cast<char16_t>(name[0] >= u'a' && name[0] <= u'z' ? name[0] - 32 : name[0]);
  return name;
}

std::u16string Digits(std::mt19937& random) {
  std::u16string text = u"+420";
  for (int i = 0; i < 9; ++i) {
    text.push_back(static_cast<char16_t>(u'0' + random() % 10));
  }
  return text;
}

// Names from a first-name list and two to four syllables, a label "last first", one to three
// numbers and now and then an e-mail.
std::unique_ptr<CPhonebook> MakePhonebook(DWORD count) {
  auto phonebook = std::make_unique<CPhonebook>();
  std::mt19937 random(4242 + count);
  const WORD numberTypes[] = {PBN_TYPE_MOBILE, PBN_TYPE_HOME, PBN_TYPE_WORK};
  for (DWORD number = 0; number < count; ++number) {
    std::unique_ptr<CClassStream> stream = phonebook->CreateStreamObject(number);
    auto* item = static_cast<CPhonebookItem*>(stream.get());
    item->SetIndex(number + 1);
    const std::u16string first = kFirstNames[random() % std::size(kFirstNames)];
    const std::u16string last = LastName(random);
    item->SetLabel(last + u" " + first);
    (void)item->SetNameField(PBN_TYPE_FIRST_NAME, first);
    (void)item->SetNameField(PBN_TYPE_LAST_NAME, last);
    const int numbers = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < numbers; ++i) {
      item->AddNumberPart(numberTypes[i], Digits(random), kDefaultNumberType);
    }
    if (random() % 3 == 0) {
      (void)item->AddText(PBN_TYPE_EMAIL, u"someone@example.com");
    }
    (void)phonebook->AddStream(stream);
  }
  return phonebook;
}

// Seven names of 85 letters in all, typed and deleted twice: 340 search texts.
std::vector<std::u16string> KeystrokeScript() {
  const char16_t* const words[] = {u"novak jan",      u"svobodova petra", u"dvorak tomas", u"muller eva",
                                   u"prochazka josef", u"kucerova lenka", u"vesely jan"};
  std::vector<std::u16string> texts;
  for (int round = 0; round < 2; ++round) {
    for (const char16_t* word : words) {
      const std::u16string full = word;
      for (std::size_t length = 1; length <= full.size(); ++length) {
        texts.push_back(full.substr(0, length));
      }
      for (std::size_t length = full.size(); length-- > 0;) {
        texts.push_back(full.substr(0, length));
      }
    }
  }
  return texts;
}

// As the browse dialog wraps a search text without wildcards.
std::u16string Pattern(const std::u16string& text) { return u"*" + text + u"*"; }

class CNoStrings final : public IStringResources {
public:
  std::u16string LoadString(UINT) const override { return std::u16string(); }
};

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(share * values.size())) - 1);
  return values[at];
}

CPhonebook& Large() {
  static std::unique_ptr<CPhonebook> phonebook = MakePhonebook(100000);
  return *phonebook;
}

// One refresh: the filter pass in name order (kept by the phonebook), then the grouping.
void RefreshKeptOrder(CPhonebook& phonebook, CPhonebookFilter& filter, std::vector<CRawItemPart*>& rows) {
  if (phonebook.FilterByName(rows, filter, filter.GetSortFlag(), nullptr) != 0) {
    std::abort();
  }
  GroupRows(rows, false);
}

// One refresh as before: the pass in stream order, the rows reordered by name, the grouping.
void RefreshReordered(CPhonebook& phonebook, CPhonebookFilter& filter, std::vector<CRawItemPart*>& rows) {
  if (phonebook.Filter(rows, filter, nullptr) != 0) {
    std::abort();
  }
  OrderRowsByKey(rows, filter.GetSortKey(), filter.GetSortFlag(), CNoStrings());
  GroupRows(rows, false);
}

// Filter and name order alone (no grouping), for the scale figures.
void FilterKeptOrder(CPhonebook& phonebook, CPhonebookFilter& filter, std::vector<CRawItemPart*>& rows) {
  if (phonebook.FilterByName(rows, filter, filter.GetSortFlag(), nullptr) != 0) {
    std::abort();
  }
}
void FilterReordered(CPhonebook& phonebook, CPhonebookFilter& filter, std::vector<CRawItemPart*>& rows) {
  if (phonebook.Filter(rows, filter, nullptr) != 0) {
    std::abort();
  }
  OrderRowsByKey(rows, filter.GetSortKey(), filter.GetSortFlag(), CNoStrings());
}

template <void (*Refresh)(CPhonebook&, CPhonebookFilter&, std::vector<CRawItemPart*>&)>
void BM_KeystrokeScript(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  CPhonebook& phonebook = Large();
  const std::vector<std::u16string> script = KeystrokeScript();
  CPhonebookFilter filter;
  std::vector<CRawItemPart*> rows;
  // The list's first refresh (the empty search) happens when the phonebook is shown.
  filter.SetSearchText(Pattern(std::u16string()));
  Refresh(phonebook, filter, rows);
  std::vector<double> milliseconds;
  std::size_t rowsSeen = 0;
  for (auto _ : state) {
    for (const std::u16string& text : script) {
      const auto start = Clock::now();
      filter.SetSearchText(Pattern(text));
      Refresh(phonebook, filter, rows);
      const auto end = Clock::now();
      milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      rowsSeen += rows.size();
    }
  }
  benchmark::DoNotOptimize(rowsSeen);
  state.counters["keystrokes"] = static_cast<double>(script.size());
  state.counters["p50_ms"] = Percentile(milliseconds, 0.50);
  state.counters["p99_ms"] = Percentile(milliseconds, 0.99);
  state.counters["max_ms"] = Percentile(milliseconds, 1.0);
}
BENCHMARK_TEMPLATE(BM_KeystrokeScript, RefreshKeptOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_KeystrokeScript, RefreshReordered)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first filter pass in name order of a phonebook the index does not know yet (streams
// came or went): folding every name, the sort keys and their sort, the rows of every entry. With
// work that grows as n log n, "ns_per_entry_log2" (the time per entry over log2 n) stays flat
// from 10,000 to 1,000,000 entries.
// The thread's own CPU time: on a shared machine the wall time also counts the time the
// thread waited for a core.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The wall and CPU time of the timed part of each run, added up over the runs, and the counters
// per entry made of them.
class CScaleTimer {
public:
  template <typename Work>
  void Time(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    work();
    m_cpuSeconds += ThreadSeconds() - cpuStart;
    m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void SetCounters(benchmark::State& state, DWORD count) const {
    const double runs = static_cast<double>(state.iterations()) * count;
    const double perEntry = m_seconds * 1e9 / runs;
    state.counters["per_entry_ns"] = perEntry;
    state.counters["ns_per_entry_log2"] = perEntry / std::log2(static_cast<double>(count));
    state.counters["cpu_per_entry_ns"] = m_cpuSeconds * 1e9 / runs;
  }

private:
  double m_seconds = 0;
  double m_cpuSeconds = 0;
};

void BM_FirstRefresh(benchmark::State& state) {
  const auto count = static_cast<DWORD>(state.range(0));
  std::unique_ptr<CPhonebook> phonebook = MakePhonebook(count);
  CPhonebookFilter filter;
  filter.SetSearchText(Pattern(std::u16string()));
  std::vector<CRawItemPart*> rows;
  CScaleTimer timer;
  for (auto _ : state) {
    // The index learns of a stream gone and back; the timed refresh then prepares all anew.
    std::unique_ptr<CClassStream> spare = phonebook->RemoveStream(0);
    FilterKeptOrder(*phonebook, filter, rows);
    (void)phonebook->AddStream(spare);
    timer.Time([&] { FilterKeptOrder(*phonebook, filter, rows); });
  }
  timer.SetCounters(state, count);
}
BENCHMARK(BM_FirstRefresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The filter pass and name order of the whole list (the empty search, the slowest keystroke)
// once the phonebook has been shown, against the number of entries.
void BM_RefreshAll(benchmark::State& state) {
  const auto count = static_cast<DWORD>(state.range(0));
  std::unique_ptr<CPhonebook> phonebook = MakePhonebook(count);
  CPhonebookFilter filter;
  filter.SetSearchText(Pattern(std::u16string()));
  std::vector<CRawItemPart*> rows;
  FilterKeptOrder(*phonebook, filter, rows);
  CScaleTimer timer;
  for (auto _ : state) {
    timer.Time([&] { FilterKeptOrder(*phonebook, filter, rows); });
  }
  timer.SetCounters(state, count);
}
BENCHMARK(BM_RefreshAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The filter pass of the whole list in stream order with the rows reordered by name afterwards
// (as before the kept order).
void BM_RefreshAllReordered(benchmark::State& state) {
  const auto count = static_cast<DWORD>(state.range(0));
  std::unique_ptr<CPhonebook> phonebook = MakePhonebook(count);
  CPhonebookFilter filter;
  filter.SetSearchText(Pattern(std::u16string()));
  std::vector<CRawItemPart*> rows;
  CScaleTimer timer;
  for (auto _ : state) {
    timer.Time([&] { FilterReordered(*phonebook, filter, rows); });
  }
  timer.SetCounters(state, count);
}
BENCHMARK(BM_RefreshAllReordered)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
