// The module's start as the host sees it: the first shellInitLibrary of a process (the host's
// application object made, nothing of the module touched yet), and later start/stop pairs.
//
// A first start happens once per process, so every sample runs in a child process of its
// own, forked before anything of the user interface exists; the parent only collects the
// times. Target: the first start under 5 ms.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vorshell/vorShell.h"

namespace {

using Clock = std::chrono::steady_clock;

// In the child: the host's application object, then the timed first start, then `pairs`
// timed start/stop pairs. Writes the milliseconds (first start, one pair) into `out`.
[[noreturn]] void RunChild(int out, int pairs) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "bench_module_start";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  double times[2] = {0, 0};
  auto start = Clock::now();
  const DWORD first = shellInitLibrary();
  times[0] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  (void)shellFreeLibrary();
  start = Clock::now();
  for (int i = 0; i < pairs; ++i) {
    (void)shellInitLibrary();
    (void)shellFreeLibrary();
  }
  times[1] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / pairs;
  const bool written = write(out, times, sizeof times) == static_cast<ssize_t>(sizeof times);
  _exit(first == 0 && written ? 0 : 1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_FirstInit(benchmark::State& state) {
  // The settings and logs of the children go to a folder of their own.
  const std::string folder = std::filesystem::temp_directory_path() / ("vorshell-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  std::vector<double> firsts;
  std::vector<double> pairs;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      RunChild(channel[1], 20);
    }
    close(channel[1]);
    double times[2] = {0, 0};
    const bool read = ::read(channel[0], times, sizeof times) == static_cast<ssize_t>(sizeof times);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child's start failed");
      break;
    }
    state.SetIterationTime(times[0] / 1000.0);
    firsts.push_back(times[0]);
    pairs.push_back(times[1]);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!firsts.empty()) {
    state.counters["first_init_ms"] = Median(firsts);
    state.counters["first_init_max_ms"] = *std::max_element(firsts.begin(), firsts.end());
    state.counters["later_pair_ms"] = Median(pairs);
  }
}
BENCHMARK(BM_FirstInit)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
