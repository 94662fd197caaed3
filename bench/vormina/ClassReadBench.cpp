// Reading a class of 10,000 streams of 200 bytes through vorReadStream (a size call and a
// content call per stream, as the module's class reader does) against plain SQLite loops
// over the same blobs; and opening a source.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr DWORD kStreams = 10000;
constexpr std::size_t kStreamBytes = 200;

// One image for the whole run, in a folder of its own.
struct SBenchImage {
  std::string folder;
  std::string path;
  DWORD sourceId = 0;

  SBenchImage() {
    char pattern[] = "/tmp/vormina-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    ::setenv("VORSHELL_PHONES", folder.c_str(), 1);
    path = folder + "/bench.vorphone";
    SImageDescription description;
    std::string error;
    (void)ParseImageDescription("source phone\n  uid 1 1\n  label \"Bench\"\n  capability 256\n  class SRCCLASS_PHONEBOOKME\n",
                                "bench", &description, &error);
    (void)BuildImage(description, path, true, &error);
    std::unique_ptr<CPhoneImage> image;
    (void)CPhoneImage::Open(path, &image, &error);
    (void)image->Db().Exec("BEGIN");
    std::vector<BYTE> data(kStreamBytes);
    for (DWORD i = 0; i < kStreams; ++i) {
      for (std::size_t j = 0; j < data.size(); ++j) {
        data[j] = static_cast<BYTE>(i + j);
      }
      (void)image->WriteStream(1, SRCCLASS_PHONEBOOKME, i, data.data(), data.size());
    }
    (void)image->Db().Exec("COMMIT");
    std::vector<DWORD> ids;
    (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFF);
    sourceId = ids.empty() ? 0 : ids[0];
  }
  ~SBenchImage() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

SBenchImage& Image() {
  static SBenchImage image;
  return image;
}

// What the module's class reader does: select, count, then size and content per stream.
void ReadClass(benchmark::State& state, bool invalidate) {
  HSOURCE handle = 0;
  if (vorOpenSource(&handle, Image().sourceId) != 0) {
    state.SkipWithError("the source does not open");
    return;
  }
  std::vector<BYTE> buffer;
  std::size_t total = 0;
  for (auto _ : state) {
    (void)vorSelectClass(handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME);
    if (invalidate) {
      (void)vorCacheControl(handle, CAPABILITY_PHONEBOOK, VOR_CACHE_INVALIDATE);
    }
    DWORD count = 0;
    DWORD size = sizeof count;
    (void)vorGetParameter(handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size);
    for (DWORD i = 0; i < count; ++i) {
      DWORD length = 0;
      (void)vorReadStream(handle, CAPABILITY_PHONEBOOK, i, 0, 0, nullptr, &length);
      buffer.resize(length);
      (void)vorReadStream(handle, CAPABILITY_PHONEBOOK, i, 0, 0, buffer.data(), &length);
      total += length;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kStreams);
  (void)vorCloseSource(handle);
}
// Each round reads the class from the file again, as after an invalidation.
void BM_ReadClassThroughApi(benchmark::State& state) {
  ReadClass(state, true);
}
BENCHMARK(BM_ReadClassThroughApi)->Unit(benchmark::kMillisecond);

// The class stays cached between rounds: the cost of the calls alone.
void BM_ReadCachedClassThroughApi(benchmark::State& state) {
  ReadClass(state, false);
}
BENCHMARK(BM_ReadCachedClassThroughApi)->Unit(benchmark::kMillisecond);

// The same blobs with one SELECT stepped over the class.
void BM_PlainSqliteScan(benchmark::State& state) {
  CSqliteDb db;
  (void)db.Open(Image().path, SQLITE_OPEN_READONLY);
  CSqliteStatement query;
  (void)db.Prepare("SELECT data FROM streams WHERE source=1 AND class=?1 ORDER BY stream", query);
  std::vector<BYTE> buffer;
  std::size_t total = 0;
  for (auto _ : state) {
    (void)query.BindInt(1, SRCCLASS_PHONEBOOKME);
    bool hasRow = false;
    while (query.Step(&hasRow) == 0 && hasRow) {
      const auto* data = static_cast<const BYTE*>(query.ColumnBlob(0));
      buffer.assign(data, data + query.ColumnBytes(0));
      total += buffer.size();
    }
    query.Reset();
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kStreams);
}
BENCHMARK(BM_PlainSqliteScan)->Unit(benchmark::kMillisecond);

// The same blobs with one prepared SELECT per stream.
void BM_PlainSqlitePerStream(benchmark::State& state) {
  CSqliteDb db;
  (void)db.Open(Image().path, SQLITE_OPEN_READONLY);
  CSqliteStatement query;
  (void)db.Prepare("SELECT data FROM streams WHERE source=1 AND class=?1 AND stream=?2", query);
  std::vector<BYTE> buffer;
  std::size_t total = 0;
  for (auto _ : state) {
    for (DWORD i = 0; i < kStreams; ++i) {
      (void)query.BindInt(1, SRCCLASS_PHONEBOOKME);
      (void)query.BindInt(2, i);
      bool hasRow = false;
      if (query.Step(&hasRow) == 0 && hasRow) {
        const auto* data = static_cast<const BYTE*>(query.ColumnBlob(0));
        buffer.assign(data, data + query.ColumnBytes(0));
        total += buffer.size();
      }
      query.Reset();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kStreams);
}
BENCHMARK(BM_PlainSqlitePerStream)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseSource(benchmark::State& state) {
  const DWORD id = Image().sourceId;
  for (auto _ : state) {
    HSOURCE handle = 0;
    if (vorOpenSource(&handle, id) != 0) {
      state.SkipWithError("the source does not open");
      return;
    }
    (void)vorCloseSource(handle);
  }
}
BENCHMARK(BM_OpenAndCloseSource)->Unit(benchmark::kMicrosecond);

// With another handle open, as in a running host: the notification thread is up already.
void BM_OpenWhileAnotherIsOpen(benchmark::State& state) {
  const DWORD id = Image().sourceId;
  HSOURCE keeper = 0;
  (void)vorOpenSource(&keeper, id);
  for (auto _ : state) {
    HSOURCE handle = 0;
    if (vorOpenSource(&handle, id) != 0) {
      state.SkipWithError("the source does not open");
      break;
    }
    state.PauseTiming();
    (void)vorCloseSource(handle);
    state.ResumeTiming();
  }
  (void)vorCloseSource(keeper);
}
BENCHMARK(BM_OpenWhileAnotherIsOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
