#include "platform/store/int_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ff {
namespace {

using namespace std::string_literals;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct Entry {
  std::string key;
  int32_t value;
};

// Keys differing only in case are different keys; the limits of 32 bits come back exactly.
const std::vector<Entry> kEntries = {
    {"Cash", kMax}, {"cash", kMin}, {"CASH", 0}, {"", -1}, {"with space", 7}, {"nul\0inside"s, 9},
    {"ключ ✓", -123456789},
};

void write_all(IntStore& store) {
  for (const Entry& e : kEntries) store.write(e.key, e.value);
}

void expect_all(const IntStore& store) {
  for (const Entry& e : kEntries) EXPECT_EQ(store.read(e.key, 42), e.value) << "key " << e.key;
  EXPECT_EQ(store.read("CurrentLevel", 1), 1);  // never written: the default
  EXPECT_EQ(store.find("CurrentLevel"), std::nullopt);
  auto listed = store.list();
  ASSERT_EQ(listed.size(), kEntries.size());
  for (size_t i = 1; i < listed.size(); ++i) EXPECT_LT(listed[i - 1].first, listed[i].first);
}

TEST(IntStore, InMemoryReadsDefaultsAndKeepsCaseAndLimits) {
  auto store = IntStore::in_memory();
  EXPECT_TRUE(store->path().empty());
  write_all(*store);
  expect_all(*store);
}

TEST(IntStore, ValuesSurviveCloseAndReopen) {
  test::TempDir dir;
  const auto file = dir / "nested" / "store.db";  // the folder is created on demand
  {
    auto store = IntStore::open(file);
    EXPECT_EQ(store->path(), file);
    write_all(*store);
    store->write("Cash", 5);  // a later write replaces
    store->write("Cash", kMax);
  }
  auto again = IntStore::open(file);
  expect_all(*again);
}

TEST(IntStore, AWriteIsOnDiskWhenItReturnsEvenIfTheGameDiesAtOnce) {
  test::TempDir dir;
  const auto file = dir / "store.db";
  IntStore::open(file)->write("GunNum", 1);
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    try {
      auto store = IntStore::open(file);
      store->write("GunNum", 6);
      _exit(0);  // while the store is open: no close, no checkpoint
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(IntStore::open(file)->read("GunNum", 0), 6);
}

struct WriteCall {
  std::string key;
  int32_t value;
  bool changed;
  bool operator==(const WriteCall&) const = default;
};

TEST(IntStore, ObserverSeesEveryWriteAndWhetherItChangedTheValue) {
  for (bool on_disk : {false, true}) {
    test::TempDir dir;
    auto store = on_disk ? IntStore::open(dir / "store.db") : IntStore::in_memory();
    std::vector<WriteCall> calls;
    store->on_write = [&](std::string_view key, int32_t value, bool changed) {
      calls.push_back({std::string(key), value, changed});
    };
    store->write("GunNum", 3);
    store->write("GunNum", 3);
    store->write("GunNum", 4);
    store->write("gunnum", 4);
    const std::vector<WriteCall> expected = {
        {"GunNum", 3, true}, {"GunNum", 3, false}, {"GunNum", 4, true}, {"gunnum", 4, true}};
    EXPECT_EQ(calls, expected) << (on_disk ? "file store" : "in-memory store");
  }
}

// Read and write system calls made by this process so far (Linux accounting).
struct IoCounts {
  long long reads = -1, writes = -1;
};
IoCounts io_counts() {
  std::ifstream in("/proc/self/io");
  IoCounts c;
  std::string name;
  long long value;
  while (in >> name >> value) {
    if (name == "syscr:") c.reads = value;
    if (name == "syscw:") c.writes = value;
  }
  return c;
}

TEST(IntStore, UnchangedWritesAndReadsMakeNoSystemCalls) {
  test::TempDir dir;
  auto store = IntStore::open(dir / "store.db");
  store->write("GunNum", 5);
  store->write("Tut", 1);
  IoCounts before = io_counts();
  if (before.writes < 0) GTEST_SKIP() << "no /proc/self/io on this system";
  IoCounts calibrated = io_counts();  // the probe's own reads, measured
  const long long probe_reads = calibrated.reads - before.reads;
  // The forge's case: the same key with the same value, every frame.
  for (int frame = 0; frame < 1000; ++frame) {
    store->write("GunNum", 5);
    ASSERT_EQ(store->read("Tut", 0), 1);
  }
  IoCounts after = io_counts();
  EXPECT_EQ(after.writes, calibrated.writes);
  EXPECT_EQ(after.reads - calibrated.reads, probe_reads);

  // The probe does see a real write, so the silence above means something.
  store->write("GunNum", 6);
  EXPECT_GT(io_counts().writes, after.writes);
}

}  // namespace
}  // namespace ff
