// The persisted integer store against its budget: an unchanged write (the forge writes one key
// every frame) must cost a map lookup and no system call; a changed write must cost little
// more than the disk's own durable 4 KiB overwrite, measured here on the same file system in
// the same run, interleaved so both see the same disk conditions.
//
// FF_BENCH_DIR chooses the folder (default: the system temporary folder); put it on the file
// system the game's data folder lives on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/int_store.h"

namespace {

namespace fs = std::filesystem;

class BenchDir {
 public:
  BenchDir() {
    const char* env = std::getenv("FF_BENCH_DIR");
    fs::path root = env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "forgefire-store-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + root.string());
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Read and write system calls made by this process so far (Linux accounting); -1 if unknown.
long long io_syscalls() {
  std::ifstream in("/proc/self/io");
  std::string name;
  long long value, total = -1;
  while (in >> name >> value)
    if (name == "syscr:" || name == "syscw:") total = (total < 0 ? 0 : total) + value;
  return total;
}

// System calls made by `run`, minus those of the probe itself.
template <class F>
double syscalls_during(F&& run) {
  long long a = io_syscalls();
  long long b = io_syscalls();
  run();
  long long c = io_syscalls();
  if (a < 0) return -1;
  return static_cast<double>((c - b) - (b - a));
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return v[i];
}

void BM_StoreUnchangedWrite(benchmark::State& state) {
  BenchDir dir;
  auto store = ff::IntStore::open(dir / "store.db");
  store->write("GunNum", 3);
  double calls = syscalls_during([&] {
    for (auto _ : state) {
      store->write("GunNum", 3);
      benchmark::ClobberMemory();
    }
  });
  state.counters["syscalls_per_write"] = calls / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoreUnchangedWrite);

void BM_StoreRead(benchmark::State& state) {
  BenchDir dir;
  auto store = ff::IntStore::open(dir / "store.db");
  store->write("CurrentLevel", 4);
  for (auto _ : state) benchmark::DoNotOptimize(store->read("CurrentLevel", 1));
}
BENCHMARK(BM_StoreRead);

// One changed store write and one raw durable overwrite per iteration, timed apart.
void BM_StoreChangedWriteVsRawSync(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  BenchDir dir;
  auto store = ff::IntStore::open(dir / "store.db");
  const fs::path raw_file = dir / "raw.bin";
  int fd = ::open(raw_file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    state.SkipWithError("cannot create the raw file");
    return;
  }
  std::vector<char> block(4096, 'r');
  if (::pwrite(fd, block.data(), block.size(), 0) != 4096 || ::fsync(fd) != 0) {
    state.SkipWithError("cannot write the raw file");
    ::close(fd);
    return;
  }
  std::vector<double> store_us, raw_us;
  store_us.reserve(static_cast<size_t>(state.max_iterations));
  raw_us.reserve(static_cast<size_t>(state.max_iterations));
  int32_t value = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    store->write("GunNum", ++value);
    auto t1 = Clock::now();
    block[0] = static_cast<char>(value);
    if (::pwrite(fd, block.data(), block.size(), 0) != 4096 || ::fdatasync(fd) != 0) {
      state.SkipWithError("raw overwrite failed");
      break;
    }
    auto t2 = Clock::now();
    store_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    raw_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  ::close(fd);
  const double store_p50 = percentile(store_us, 0.50), store_p99 = percentile(store_us, 0.99);
  const double raw_p50 = percentile(raw_us, 0.50), raw_p99 = percentile(raw_us, 0.99);
  state.counters["store_p50_us"] = store_p50;
  state.counters["store_p99_us"] = store_p99;
  state.counters["raw_p50_us"] = raw_p50;
  state.counters["raw_p99_us"] = raw_p99;
  // Targets: at most 1.3 and 2 times the raw figure (its median).
  state.counters["p50_over_raw"] = store_p50 / raw_p50;
  state.counters["p99_over_raw"] = store_p99 / raw_p50;
  state.counters["p99_over_raw_p99"] = store_p99 / raw_p99;
}
BENCHMARK(BM_StoreChangedWriteVsRawSync)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
