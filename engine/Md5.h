#pragma once
// MD5 digests as 32 lower-case hexadecimal digits (cache file names, package checks).
// Thread-safe: every call uses its own digest context.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // Streaming use: Update any number of times, then FinalHex once (the object then starts over).
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  std::string FinalHex();
  // False if the digest could not be set up (logged once); FinalHex then gives "".
  bool ok() const { return ok_; }

  static std::string Hex(std::string_view bytes);
  static std::string Hex(const void* data, size_t size);
  // Digest of a file's bytes, read in large chunks; "" (and a warning) if it cannot be read.
  static std::string FileHex(const std::string& path);

 private:
  void Reset();
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  bool ok_ = false;
};

}  // namespace engine
