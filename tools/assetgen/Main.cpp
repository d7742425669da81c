// assetgen: draws and synthesises the game's art and sound.
//
//   assetgen OUTDIR                 writes every asset under OUTDIR (sub-folders made as needed)
//   assetgen --sheet PNG DIR [SUB [CELL [NAME]]]
//                                   a contact sheet of the PNGs under DIR (or DIR/SUB) whose names
//                                   contain NAME, in cells of CELL px (default 180), to look at
//
// A file that exists in the source tree's assets/ under the same relative path is real art and is
// not generated. Output is the same on every run.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/assetgen/Art.h"

namespace fs = std::filesystem;

namespace ag {

// Runs the asset jobs on a pool of threads, or, with --sheet, tiles existing PNGs into one
// picture. In the normal mode main collects the jobs and each worker takes the next index from a
// shared counter, passing the same Out to every job. Png and Wav first call Prepare, which asks
// Wanted whether real art takes the asset's place, then write to a temporary name and rename it.
// The counts kept in Out are read once all workers have joined, and a failure sets the exit code.
bool Out::Wanted(const std::string& rel) const {
  std::error_code ec;
  // With no source folder everything is wanted. A lookup that fails also counts as no file, so the
  // asset is generated.
  return source_.empty() || !fs::is_regular_file(fs::path(source_) / rel, ec);
}

// Sets full only when it returns true. A skipped asset is counted here, so callers simply return.
bool Out::Prepare(const std::string& rel, std::string& full) {
  if (!Wanted(rel)) {
    ++skipped_;
    return false;
  }
  fs::path p = fs::path(dir_) / rel;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  full = p.string();
  return true;
}

void Out::Png(const std::string& rel, const Image& img) {
  std::string full;
  if (!Prepare(rel, full)) return;
  // The save goes to a temporary name, so a failed one leaves an earlier file at the final path
  // untouched.
  std::string tmp = full + ".tmp";
  std::error_code ec;
  if (SavePng(img, tmp)) {
    fs::rename(tmp, full, ec);
    if (!ec) {
      ++written_;
      return;
    }
  }
  std::fprintf(stderr, "assetgen: error: could not write %s (%s)\n", full.c_str(), SDL_GetError());
  fs::remove(tmp, ec);
  ++failed_;
}

void Out::Wav(const std::string& rel, const std::vector<float>& samples, int rate) {
  std::string full;
  if (!Prepare(rel, full)) return;
  std::string tmp = full + ".tmp";
  {
    // The enclosing block closes the stream, flushing its buffer, before the rename below.
    std::ofstream f(tmp, std::ios::binary);
    // WAV fields are little-endian, so the low byte goes first on any host: 44100 (0xAC44) is
    // written as 44 AC 00 00.
    auto u32 = [&](uint32_t v) { f.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](uint16_t v) { f.put(char(v)).put(char(v >> 8)); };
    uint32_t bytes = uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of the 44-byte header: 100 samples give 200 data
    // bytes and a size of 236.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    // Clamping comes first because a louder sample would not fit in 16 bits; 1 becomes 32767 and
    // -1 becomes -32767.
    for (float s : samples) u16(uint16_t(int16_t(std::lround(Clamp(s, -1, 1) * 32767))));
    if (!f) {
      std::fprintf(stderr, "assetgen: error: could not write %s\n", full.c_str());
      ++failed_;
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, full, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: error: could not write %s\n", full.c_str());
    ++failed_;
    return;
  }
  ++written_;
}

namespace {

int ContactSheet(const std::string& outPng, const std::string& dir, int cell, const std::string& filter) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().extension() == ".png" &&
        it->path().filename().string().find(filter) != std::string::npos)
      files.push_back(it->path());
  // Directory order is unspecified, so sorting keeps the sheet's layout stable.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "assetgen: no PNG files under %s\n", dir.c_str());
    return 1;
  }
  // A cell of 180 gives 10 columns, or 3 if there are only 3 files; a cell wider than 1800 still
  // gets one.
  const int label = 22, cols = std::min<int>(std::max(1, 1800 / cell), int(files.size()));
  int rows = int((files.size() + cols - 1) / cols);
  Image sheet(cols * cell, rows * (cell + label));
  for (int y = 0; y < sheet.h; ++y)
    for (int x = 0; x < sheet.w; ++x) {
      // The checkerboard makes transparent areas visible.
      bool check = ((x / 12) + (y / 12)) % 2;
      sheet.Blend(x, y, check ? Hex(0x3A3A46) : Hex(0x2C2C36), 1);
    }
  for (size_t i = 0; i < files.size(); ++i) {
    Image img;
    // An unreadable image leaves its cell empty, and the others keep their places.
    if (!LoadPng(files[i].string(), img)) continue;
    int cx = int(i % cols) * cell, cy = int(i / cols) * (cell + label);
    // Fits the longer side with 4 px to spare at each edge, enlarging at most twice: in a 180
    // cell, 344 px is halved.
    float scale = std::min(2.0f, float(cell - 8) / float(std::max(img.w, img.h)));
    DrawXform(sheet, img, V(cx + cell * 0.5f, cy + cell * 0.5f), 0, scale);
    std::string name = fs::relative(files[i], dir).string();
    Text(sheet, name, V(cx + cell * 0.5f, cy + cell + label * 0.45f), 11, Solid(Hex(0xFFFFFF)));
  }
  if (!SavePng(sheet, outPng)) {
    std::fprintf(stderr, "assetgen: could not write %s\n", outPng.c_str());
    return 1;
  }
  std::printf("assetgen: sheet of %zu images -> %s\n", files.size(), outPng.c_str());
  return 0;
}

}  // namespace
}  // namespace ag

int main(int argc, char** argv) {
  using namespace ag;
  if (argc >= 4 && std::string(argv[1]) == "--sheet") {
    std::string dir = argv[3];
    // An empty SUB keeps DIR itself, so CELL and NAME can still follow.
    if (argc >= 5 && argv[4][0]) dir += std::string("/") + argv[4];
    int cell = argc >= 6 ? std::max(40, std::atoi(argv[5])) : 180;
    int rc = ContactSheet(argv[2], dir, cell, argc >= 7 ? argv[6] : "");
    if (TTF_WasInit()) TTF_Quit();
    return rc;
  }
  // This also catches --sheet with too few arguments, which would otherwise be taken as the output
  // folder.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: assetgen OUTDIR [JOB] | assetgen --sheet PNG DIR [SUBDIR [CELL [NAME]]]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  std::string source;
#ifdef KNIFE_SOURCE_DIR
  source = std::string(KNIFE_SOURCE_DIR) + "/assets";
#endif
  Out out(argv[1], source);
  std::error_code ec;
  fs::create_directories(argv[1], ec);

  // Longest jobs first keeps every worker busy to the end.
  std::vector<Job> jobs;
  AddMusicJobs(jobs);
  AddBackgroundJobs(jobs);
  AddWoodJobs(jobs);
  AddKnifeJobs(jobs);
  AddItemJobs(jobs);
  AddUiJobs(jobs);
  AddLuckyDrawJobs(jobs);
  AddSoundJobs(jobs);
  // Only a filter given as a second argument (job names containing it), to iterate on one piece.
  if (argc >= 3) {
    std::string f = argv[2];
    std::erase_if(jobs, [&](const Job& j) { return j.name.find(f) == std::string::npos; });
  }

  std::atomic<size_t> next{0};
  // hardware_concurrency may return 0, hence the minimum of one worker.
  unsigned n = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < n; ++t)
    workers.emplace_back([&] {
      // fetch_add gives each index to one worker only; a worker stops when its index is past the
      // end.
      for (size_t i; (i = next.fetch_add(1)) < jobs.size();) jobs[i].run(out);
    });
  for (auto& w : workers) w.join();
  if (TTF_WasInit()) TTF_Quit();

  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen: %d files written, %d replaced by real art, %d failed, %.1f s\n", out.written(),
              out.skipped(), out.failed(), secs);
  return out.failed() ? 1 : 0;
}
