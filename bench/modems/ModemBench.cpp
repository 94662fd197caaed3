// The modem provider against the real daemon and the simulated phone (as the tests run them):
//   - listing every source (the sample images, the modem, and whatever the other providers
//     find) against listing the images alone and the modem alone, side by side in one
//     process: what a modem adds to a listing;
//   - a dial until the call is active (the simulated phone answers at once): what the daemon
//     and the provider add between the command and the state the dialog shows.
// Run from the build tree: bin/bench_modems --benchmark_repetitions=7
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/DeviceRecords.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"
#include "suite/vormina/images/CImageProvider.h"
#include "suite/vormina/modems/CModemProvider.h"
#include "tests/suite/vormina/modems/ModemTestBed.h"

namespace {

CModemTestBed* g_bed = nullptr;
DWORD g_modem = 0;

bool StartBed(benchmark::State& state) {
  if (g_bed != nullptr) {
    return g_modem != 0;
  }
  ::setenv("VORSHELL_TEST_DATA", VORSHELL_TESTS_FOLDER, 0);
  g_bed = new CModemTestBed();
  std::string error;
  if (!g_bed->StartBus(&error) || !g_bed->StartPhone(&error) || !g_bed->StartDaemon(&error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  ::setenv("VORSHELL_MODEM_BUS", g_bed->BusAddress().c_str(), 1);
  const std::filesystem::path phones = g_bed->Folder() + "/phones";
  std::filesystem::create_directory(phones);
  for (const auto& entry : std::filesystem::directory_iterator(VORSHELL_SAMPLE_PHONES)) {
    std::filesystem::copy_file(entry.path(), phones / entry.path().filename());
  }
  ::setenv("VORSHELL_PHONES", phones.c_str(), 1);
  CModemTestBed::WaitFor(
      [] {
        std::vector<DWORD> ids;
        (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);
        for (DWORD id : ids) {
          HSOURCE source = 0;
          if (vorOpenSource(&source, id) == 0) {
            const VOR_UNIQUE_ID unique = vorGetSourceObject(source)->GetUniqueId();
            (void)vorCloseSource(source);
            if (std::string(unique.data.begin(), unique.data.end()) == CModemTestBed::kImei) {
              g_modem = id;
            }
          }
        }
        return g_modem != 0;
      },
      std::chrono::seconds(10));
  if (g_modem == 0) {
    state.SkipWithError("the modem never became a source");
  }
  return g_modem != 0;
}

void BM_ListEverySourceWithTheModem(benchmark::State& state) {
  if (!StartBed(state)) {
    return;
  }
  std::vector<DWORD> ids;
  for (auto _ : state) {
    (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["sources"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_ListEverySourceWithTheModem);

void BM_ListTheImagesAlone(benchmark::State& state) {
  if (!StartBed(state)) {
    return;
  }
  std::vector<DWORD> ids;
  for (auto _ : state) {
    ids.clear();
    (void)CImageProvider::Instance()->Refresh(CSourceRegistry::Instance(), ids);
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["sources"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_ListTheImagesAlone);

void BM_ListTheModemAlone(benchmark::State& state) {
  if (!StartBed(state)) {
    return;
  }
  std::vector<DWORD> ids;
  for (auto _ : state) {
    ids.clear();
    (void)CModemProvider::Instance()->Refresh(CSourceRegistry::Instance(), ids);
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["sources"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_ListTheModemAlone);

DWORD Command(HSOURCE source, DWORD command, const std::u16string& number) {
  SCallRecord record;
  record.state = command;
  record.number = number;
  const std::vector<BYTE> bytes = EncodeCallRecord(record);
  DWORD size = static_cast<DWORD>(bytes.size());
  if (const DWORD code = vorWriteStream(source, CAPABILITY_CALLS, 0, 0, bytes.data(), &size)) {
    return code;
  }
  return vorWriteStream(source, CAPABILITY_CALLS, 0, 0, nullptr, nullptr);
}

DWORD CallState(HSOURCE source) {
  DWORD size = 0;
  if (vorReadStream(source, CAPABILITY_CALLS, 0, 0, 0, nullptr, &size) != 0) {
    return 0xFFFF;
  }
  std::vector<BYTE> bytes(size);
  SCallRecord record;
  if (vorReadStream(source, CAPABILITY_CALLS, 0, 0, 0, bytes.data(), &size) != 0 ||
      DecodeCallRecord(bytes, &record) != 0) {
    return 0xFFFF;
  }
  return record.state;
}

void BM_DialUntilActive(benchmark::State& state) {
  if (!StartBed(state)) {
    return;
  }
  HSOURCE source = 0;
  if (vorOpenSource(&source, g_modem) != 0 || vorSelectClass(source, CAPABILITY_CALLS, SRCCLASS_CALLLIST) != 0) {
    state.SkipWithError("cannot open the modem");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (Command(source, kCallCommandDial, u"+4912345") != 0 ||
        !CModemTestBed::WaitFor([&] { return CallState(source) == kCallStateActive; }, std::chrono::seconds(15))) {
      state.SkipWithError("the call did not become active");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    (void)Command(source, kCallCommandHangUp, u"");
    CModemTestBed::WaitFor([&] { return CallState(source) == kCallStateIdle; }, std::chrono::seconds(15));
  }
  (void)vorCloseSource(source);
}
BENCHMARK(BM_DialUntilActive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The bed goes with the process; its processes are ended before the exit.
struct SBedEnd {
  ~SBedEnd() { delete g_bed; }
} g_bedEnd;

}  // namespace
