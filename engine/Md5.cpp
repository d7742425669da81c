/*
 * Feeds bytes through OpenSSL's EVP digest and writes the result as hexadecimal text. The static
 * helpers each build a local object, call Update and then FinalHex; FileHex does so block by
 * block. ok_ carries a failure along: Update then does nothing and FinalHex returns "".
 */
#include "engine/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/Log.h"

namespace engine {

struct Md5::Ctx {
  EVP_MD_CTX* md = nullptr;
  ~Ctx() {
    if (md) EVP_MD_CTX_free(md);
  }
};

Md5::Md5() : ctx_(std::make_unique<Ctx>()) {
  ctx_->md = EVP_MD_CTX_new();
  Reset();
}

// Defined here because unique_ptr needs the complete Ctx to delete it.
Md5::~Md5() = default;

// Reuses the allocated context; runs at construction and after each FinalHex.
void Md5::Reset() {
  ok_ = ctx_->md && EVP_DigestInit_ex(ctx_->md, EVP_md5(), nullptr) == 1;
  if (!ok_) Log::error("Md5: the MD5 digest is not available from the crypto library");
}

void Md5::Update(const void* data, size_t size) {
  if (!ok_ || size == 0) return;
  if (EVP_DigestUpdate(ctx_->md, data, size) != 1) {
    Log::error("Md5: digest update failed");
    ok_ = false;
  }
}

std::string Md5::FinalHex() {
  std::string out;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (ok_ && EVP_DigestFinal_ex(ctx_->md, digest, &len) == 1) {
    static const char* kHex = "0123456789abcdef";
    out.resize(size_t(len) * 2);
    for (unsigned int i = 0; i < len; ++i) {
      // High half first: byte 0xAF becomes "af", and 16 digest bytes make 32 digits.
      out[2 * i] = kHex[digest[i] >> 4];
      out[2 * i + 1] = kHex[digest[i] & 15];
    }
  }
  // Also clears a failure from Update, so the next digest starts afresh.
  Reset();
  return out;
}

std::string Md5::Hex(std::string_view bytes) { return Hex(bytes.data(), bytes.size()); }

std::string Md5::Hex(const void* data, size_t size) {
  Md5 m;
  m.Update(data, size);
  return m.FinalHex();
}

std::string Md5::FileHex(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Log::warn("Md5: cannot open", path, "-", std::strerror(errno));
    return {};
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  // 1 MiB keeps the digest loop busy between reads without a large allocation.
  std::vector<unsigned char> buf(1 << 20);
  Md5 m;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the call before any data arrived; the read is simply repeated.
      if (errno == EINTR) continue;
      Log::warn("Md5: read failed for", path, "-", std::strerror(errno));
      ::close(fd);
      // No digest of the part read so far: it would look like a valid one.
      return {};
    }
    m.Update(buf.data(), size_t(n));
  }
  ::close(fd);
  return m.FinalHex();
}

}  // namespace engine
