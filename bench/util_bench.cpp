// Utility library speed against plain baselines measured in the same run (machines here are
// noisy, so only ratios mean anything):
//   record-file saves           vs  raw positioned writes of the same bytes   (target >= 0.5)
//   rolling-log entries         vs  plain appends of the same text             (target >= 0.5)
//   MD5 of a 64 MiB file        vs  the system's md5sum                        (target >= 0.9)
// Each ratio is baseline time / our time, printed after the benchmarks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "util/RecordFile.h"
#include "util/RecyclerFile.h"

namespace {

// On disk a record is the base class's part, then score, then weight. The size, the writer and the
// reader below each spell out that layout, so a new field has to go into all three, at the same
// place in the order.
struct Rec : IntIdRecordItem {
  int32_t score = 0;
  float weight = 0;
  // The 8 is four bytes of score plus four of weight.
  int GetItemSize() const override { return IntIdRecordItem::GetItemSize() + 8; }
  bool ToData(Buffer& b, int& i, int n) override {
    return IntIdRecordItem::ToData(b, i, n) && ByteUtil::PutInt(b, i, score) && ByteUtil::PutFloat(b, i, weight);
  }
  bool FromData(const Buffer& b, int& i, int n) override {
    IntIdRecordItem::FromData(b, i, n);
    score = ByteUtil::GetInt(b, i);
    weight = ByteUtil::GetFloat(b, i);
    return true;
  }
};

constexpr int kRecords = 1000;
constexpr int kLogEntry = 60;

std::string g_dir;
std::unique_ptr<engine::Engine> g_engine;

// All 1000 records are saved once before timing, so the timed loop rewrites records that already
// exist, one per save and round robin. The score changes each time, so no save repeats the
// record's previous content.
void RecordFileSaves(benchmark::State& state) {
  auto file = RecordFile<Rec>::GetFile("bench");
  std::vector<Rec*> recs;
  for (int i = 0; i < kRecords; ++i) recs.push_back(file->GetRecord(i));
  file->SaveRecord(recs);
  int i = 0;
  for (auto _ : state) {
    Rec* r = recs[size_t(i++ % kRecords)];
    r->score += 1;
    benchmark::DoNotOptimize(file->SaveRecord(r));
  }
  state.SetItemsProcessed(state.iterations());
}

// The baseline uses the same round-robin pattern with 12-byte records after a 36-byte gap: record
// 2 sits at 36 + 2 * 12 = 60. Filling the file first means that the timed writes overwrite it and
// never extend it.
void RawPositionedWrites(benchmark::State& state) {
  engine::File f;
  f.Open(g_dir + "/raw.bin", engine::File::Mode::Truncate);
  std::vector<uint8_t> bytes(12, 0);
  for (int i = 0; i < kRecords; ++i) f.WriteAt(36 + int64_t(i) * 12, bytes.data(), bytes.size());
  int i = 0;
  for (auto _ : state) {
    int k = i++ % kRecords;
    bytes[4]++;
    benchmark::DoNotOptimize(f.WriteAt(36 + int64_t(k) * 12, bytes.data(), bytes.size()));
  }
  state.SetItemsProcessed(state.iterations());
}

// Gives exactly kLogEntry characters, padding or cutting as needed: "entry 7 " has 8, so 52 x's
// follow.
std::string Entry(int i) {
  std::string s = "entry " + std::to_string(i) + " ";
  s.resize(kLogEntry, 'x');
  return s;
}

void RollingLogEntries(benchmark::State& state) {
  RecyclerFile::DeleteFile("bench");
  auto log = RecyclerFile::GetFile("bench");
  // Past the first wrap, where every entry also moves the marker and blanks an old entry.
  for (int i = 0; i < 2 * RecyclerFile::DEFAULT_CAPACITY / kLogEntry; ++i) log->Write(Entry(i));
  int i = 0;
  std::vector<std::string> entries;
  // The texts are built ahead to keep string building out of the timed loop. The mask below cycles
  // through them because 256 is a power of two: i = 257 picks entry 1.
  for (int k = 0; k < 256; ++k) entries.push_back(Entry(k));
  for (auto _ : state) log->Write(entries[size_t(i++ & 255)]);
  state.SetItemsProcessed(state.iterations());
}

void PlainAppends(benchmark::State& state) {
  std::string path = g_dir + "/plain.log";
  // O_APPEND matters after the truncation below: the next write lands at the new end, byte 0,
  // instead of at the old offset behind a hole.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  std::vector<std::string> entries;
  for (int k = 0; k < 256; ++k) entries.push_back(Entry(k) + RecyclerFile::ITEM_END);
  int i = 0;
  for (auto _ : state) {
    const std::string& e = entries[size_t(i++ & 255)];
    benchmark::DoNotOptimize(::write(fd, e.data(), e.size()));
    // i was already advanced above, so this first fires after write 4096 and then after every 4096
    // more.
    if ((i & 4095) == 0) {  // keep the file at a size like the log's
      state.PauseTiming();
      ::ftruncate(fd, 0);
      state.ResumeTiming();
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

// The file is made on the first call and its path kept, so both MD5 benchmarks hash the same 64
// MiB. Each calls this before its timed loop, which keeps the writing out of the figures. The
// fixed seed gives the same bytes every run.
std::string BigFile() {
  static std::string path;
  if (path.empty()) {
    path = g_dir + "/big.bin";
    std::vector<uint8_t> chunk(1 << 20);
    std::mt19937 rng(7);
    for (auto& b : chunk) b = uint8_t(rng());
    engine::File f;
    f.Open(path, engine::File::Mode::Truncate);
    for (int i = 0; i < 64; ++i) {
      // Changes one byte so that the 64 chunks are not all identical.
      chunk[0] = uint8_t(i);
      f.WriteAt(int64_t(i) << 20, chunk.data(), chunk.size());
    }
  }
  return path;
}

void Md5Ours(benchmark::State& state) {
  std::string path = BigFile();
  engine::Md5::FileHex(path);  // warm the page cache for both sides
  for (auto _ : state) benchmark::DoNotOptimize(engine::Md5::FileHex(path));
  state.SetBytesProcessed(state.iterations() * (int64_t(64) << 20));
}

void Md5Sum(benchmark::State& state) {
  std::string path = BigFile();
  std::string cmd = "md5sum '" + path + "'";
  // Each iteration also pays for starting a shell and md5sum, and pclose waits for them to exit.
  for (auto _ : state) {
    FILE* p = ::popen(cmd.c_str(), "r");
    char out[128] = {};
    if (p) {
      benchmark::DoNotOptimize(std::fgets(out, sizeof out, p));
      ::pclose(p);
    } else {
      state.SkipWithError("md5sum not available");
    }
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(64) << 20));
}

BENCHMARK(RecordFileSaves);
BENCHMARK(RawPositionedWrites);
BENCHMARK(RollingLogEntries);
BENCHMARK(PlainAppends);
BENCHMARK(Md5Ours)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Md5Sum)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores the times before passing the runs on to the normal console output. A time is in its
  // benchmark's own unit, so two benchmarks can be compared only if they are registered with the
  // same Unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) perIteration[r.benchmark_name()] = r.GetAdjustedRealTime() / std::max<double>(1, 1);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetQuiet(true);
  // The process id keeps runs at the same time out of each other's directory.
  g_dir = (std::filesystem::temp_directory_path() / ("knife-util-bench-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(g_dir);
  engine::EngineConfig cfg;
  cfg.saveDir = g_dir;
  g_engine = std::make_unique<engine::Engine>(cfg);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Above 1 means ours is faster: 200 ns for the baseline against 400 ns for ours gives 0.50. If
  // either side has no stored time, as when a filter left it out, nothing is printed.
  auto ratio = [&](const char* ours, const char* base, double target) {
    auto o = reporter.perIteration.find(ours), b = reporter.perIteration.find(base);
    if (o == reporter.perIteration.end() || b == reporter.perIteration.end() || o->second <= 0) return;
    double r = b->second / o->second;
    std::printf("ratio %-18s / %-20s = %5.2f  (target >= %.1f) %s\n", base, ours, r, target, r >= target ? "ok" : "BELOW");
  };
  std::printf("\n");
  ratio("RecordFileSaves", "RawPositionedWrites", 0.5);
  ratio("RollingLogEntries", "PlainAppends", 0.5);
  // MinTime becomes part of the benchmark's name, so these strings must follow the MinTime(1.0)
  // given at registration or the lookup finds nothing.
  ratio("Md5Ours/min_time:1.000", "Md5Sum/min_time:1.000", 0.9);

  EventDispatcher<>::Clear();
  RecyclerFile::DeleteFile("bench");
  // The engine goes before the directory it was given for its saves.
  g_engine.reset();
  std::filesystem::remove_all(g_dir);
  return 0;
}
