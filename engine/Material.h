#pragma once
// How a UI picture is drawn: a shader name, extra texture slots and keywords, as the art pipeline
// names them. SDL's renderer has no shaders, so the shaders the game uses are done here on the CPU:
//   "UI/Default"         the picture as it is
//   "UI/GreyScale"       the picture in grey
//   "ChromaPack/Opaque"  a chroma-packed picture (main texture: Alpha8 luma plane; "_SecondTex":
//                        RGBA4444 plane whose two bytes a pixel are Cr, Cb of a 2x2 block) turned
//                        back into colour; keyword "GREYSCALE" shows its luma only.
// The colour picture is made once and kept until the planes or the keyword change.
#include <map>
#include <memory>
#include <set>
#include <string>

namespace engine {

class Texture;

class Material {
 public:
  explicit Material(std::string shader = "UI/Default") : shaderName(std::move(shader)) {}

  std::string shaderName;

  void SetTexture(const std::string& slot, std::shared_ptr<Texture> tex);
  std::shared_ptr<Texture> GetTexture(const std::string& slot) const;
  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  void DisableKeyword(const std::string& k) { keywords_.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }

  // The RGBA picture to draw for `main` under this material (main itself for "UI/Default"); null
  // when the planes do not fit together.
  std::shared_ptr<Texture> Resolve(const std::shared_ptr<Texture>& main) const;

  // Rebuilds RGB from a luma plane and a chroma plane (full-range JPEG coefficients). Null when the
  // planes' formats or sizes do not match (chroma must be half the luma size in each direction).
  static std::shared_ptr<Texture> DecodeChromaPack(const Texture& luma, const Texture& chroma, bool greyscale);

 private:
  std::map<std::string, std::shared_ptr<Texture>> textures_;
  std::set<std::string> keywords_;
  // The last picture made by Resolve and what it was made from.
  mutable std::shared_ptr<Texture> resolved_;
  mutable const Texture* resolvedMain_ = nullptr;
  mutable const Texture* resolvedSecond_ = nullptr;
  mutable std::string resolvedShader_;
  mutable bool resolvedGrey_ = false;
};

}  // namespace engine
