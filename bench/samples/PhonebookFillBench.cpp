// Filling an empty phonebook class with 2,500 to 20,000 entries, as `vorphonebook fill` does:
// each run fills a new image made from the demo phone's description, so every fill starts
// from an empty class. The items-per-second figure stays flat when the fill is linear.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/device/CVorDataSource.h"
#include "src/phonebook/tools/PhonebookImage.h"
#include "src/phonebook/tools/SampleBook.h"
#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/vormina/VorIds.h"

namespace {

constexpr DWORD kPhonebookClass = 0x01008000;  // the phone memory of the demo phone

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The demo phone's sample contacts, repeated until there are `count`, each label its own.
std::vector<SSampleEntry> Entries(std::size_t count) {
  static const std::vector<SSampleEntry> samples = [] {
    std::vector<SSampleEntry> parsed;
    std::string error;
    (void)ParseSampleBook(ReadText(VORSHELL_SAMPLES_DIR "/demo-phone.contacts"), "demo-phone.contacts", &parsed,
                          &error);
    return parsed;
  }();
  std::vector<SSampleEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; samples.size() > 0 && entries.size() < count; ++i) {
    SSampleEntry entry = samples[i % samples.size()];
    if (!entry.label.empty()) {
      const std::string number = " " + std::to_string(i);
      entry.label += std::u16string(number.begin(), number.end());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The phones folder of the run: the device library takes its path from the environment once.
// Never destroyed, so the removal at exit still knows it.
const std::string& PhonesFolder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/phonebook-fill-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    auto* path = new std::string(made != nullptr ? made : "");
    ::setenv("VORSHELL_PHONES", path->c_str(), 1);
    ::setenv("VORSHELL_ADB", "", 1);
    std::atexit([] {
      std::error_code ignored;
      if (!PhonesFolder().empty()) {
        std::filesystem::remove_all(PhonesFolder(), ignored);
      }
    });
    return path;
  }();
  return *folder;
}

void BM_FillEmptyClass(benchmark::State& state) {
  const std::vector<SSampleEntry> entries = Entries(static_cast<std::size_t>(state.range(0)));
  static int made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new image (and so a new source label) per run: a fill wants an empty class.
    const std::string label = "Fill " + std::to_string(++made);
    std::string description = ReadText(VORSHELL_SAMPLES_DIR "/demo-phone.txt");
    const std::string quoted = "\"Demo Phone\"";
    for (std::size_t at = description.find(quoted); at != std::string::npos; at = description.find(quoted, at)) {
      description.replace(at, quoted.size(), "\"" + label + "\"");
    }
    SImageDescription parsed;
    std::string problem;
    const std::string path = PhonesFolder() + "/fill-" + std::to_string(made) + ".vorphone";
    DWORD sourceId = 0;
    CVorDataSource source;
    if (ParseImageDescription(description, "demo-phone.txt", &parsed, &problem) != 0 ||
        BuildImage(parsed, path, true, &problem) != 0 || FindSourceId(label, &sourceId, &problem) != 0 ||
        source.Open(sourceId) != 0) {
      state.SkipWithError(("no image to fill: " + problem).c_str());
      return;
    }
    state.ResumeTiming();
    SFillResult result;
    if (FillPhonebookClass(source.GetHandle(), kPhonebookClass, entries, false, &result, &problem) != 0) {
      state.SkipWithError(("fill failed: " + problem).c_str());
      return;
    }
    state.PauseTiming();
    (void)source.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FillEmptyClass)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
