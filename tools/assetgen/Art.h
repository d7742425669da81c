#pragma once
// The asset generator's jobs: each makes one or more files under the output folder.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace ag {

class Out {
 public:
  Out(std::string outDir, std::string sourceAssets) : dir_(std::move(outDir)), source_(std::move(sourceAssets)) {}
  // False when a real file with this relative path replaces the generated one.
  bool Wanted(const std::string& rel) const;
  void Png(const std::string& rel, const Image& img);
  void Wav(const std::string& rel, const std::vector<float>& samples, int rate = 44100);
  int written() const { return written_; }
  int skipped() const { return skipped_; }
  int failed() const { return failed_; }
  const std::string& dir() const { return dir_; }

 private:
  bool Prepare(const std::string& rel, std::string& full);
  std::string dir_, source_;
  std::atomic<int> written_{0}, skipped_{0}, failed_{0};
};

struct Job {
  std::string name;
  std::function<void(Out&)> run;
};

void AddWoodJobs(std::vector<Job>& jobs);
void AddKnifeJobs(std::vector<Job>& jobs);
void AddItemJobs(std::vector<Job>& jobs);
void AddBackgroundJobs(std::vector<Job>& jobs);
void AddUiJobs(std::vector<Job>& jobs);
void AddSoundJobs(std::vector<Job>& jobs);
void AddMusicJobs(std::vector<Job>& jobs);
void AddLuckyDrawJobs(std::vector<Job>& jobs);

// Shared drawings (other jobs reuse them at other sizes).
constexpr int kKnifeSkins = 21;
// A knife skin in a 70 x 260 box scaled by `scale` (blade up, handle down).
Image DrawKnife(int skin, float scale = 1);
// A one-colour knife silhouette (the HUD's knife counter).
Image DrawKnifeSilhouette(int w, int h, RGBA fill, RGBA edge);
void DrawApple(Image& img, V c, float size);
void DrawHeart(Image& img, V c, float size, RGBA base, bool glossy);
SDF SnowflakeShape(V c, float r, float arm);
void DrawSnowflake(Image& img, V c, float r, float arm, RGBA color);
void DrawCoin(Image& img, V c, float r);
void DrawStarShape(Image& img, V c, float r, RGBA base);

}  // namespace ag
