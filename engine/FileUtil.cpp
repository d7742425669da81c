/*
 * Wraps POSIX calls and std::filesystem so that failures come back as return values. The FileUtil
 * functions take paths and keep nothing open between calls, while File owns one descriptor and
 * closes it when it is reopened, assigned to or destroyed. The two halves lean on each other:
 * WriteBytes writes its temporary file through File, and File::Open makes missing directories
 * through FileUtil. Most writers therefore need no separate directory step.
 */
#include "engine/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace FileUtil {

bool Exists(const std::string& path) {
  // The error_code overload keeps this from throwing; a path that can't be examined counts as
  // absent.
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

int64_t Length(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file gives the target's length; a
  // directory gives -1.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

bool Delete(const std::string& path) {
  if (path.empty()) return true;
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  Log::warn("FileUtil: cannot delete", path, "-", std::strerror(errno));
  return false;
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Success is judged by what exists now, not by the call's error, so a directory that was already
  // there or that another process just made is fine.
  if (fs::is_directory(dir, ec)) return true;
  Log::warn("FileUtil: cannot create directory", dir);
  return false;
}

bool RemoveTree(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!fs::exists(dir, ec)) return true;
  Log::warn("FileUtil: cannot remove", dir, "-", ec.message());
  return false;
}

bool Copy(const std::string& src, const std::string& dst, bool overwrite) {
  std::error_code ec;
  auto opts = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  // A bare file name has an empty DirName, which MakeDirs accepts, so the copy lands in the
  // working directory.
  if (!MakeDirs(DirName(dst))) return false;
  if (fs::copy_file(src, dst, opts, ec)) return true;
  Log::warn("FileUtil: cannot copy", src, "to", dst, "-", ec ? ec.message() : std::string("exists"));
  return false;
}

bool Move(const std::string& src, const std::string& dst) {
  // Nothing has to move, but a missing source must still count as a failure.
  if (src == dst) return IsFile(src);
  if (!MakeDirs(DirName(dst))) return false;
  if (::rename(src.c_str(), dst.c_str()) == 0) return true;
  // EXDEV means the paths lie on different file systems, where rename can't work; any other error
  // is final.
  if (errno != EXDEV) {
    Log::warn("FileUtil: cannot move", src, "to", dst, "-", std::strerror(errno));
    return false;
  }
  // The source is deleted only once the copy has succeeded. If that deletion fails, both files
  // exist and the result is false.
  return Copy(src, dst, true) && Delete(src);
}

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().string());
  // Directory order is unspecified, so sorting gives callers the same sequence each time.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, int64_t maxBytes, std::string* error) {
  auto fail = [&](const std::string& why, bool quiet = false) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = why;
    if (!quiet) Log::warn("FileUtil: cannot read", path, "-", why);
    return std::nullopt;
  };
  if (path.empty()) return fail("no path");
  // Opened without waiting (a FIFO would block until a writer came) and checked on the open
  // descriptor itself, so what is read is what was checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // Closes the descriptor on every return below, including the failures.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (st.st_size > maxBytes)
    return fail("larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(st.st_size) + ")");
  // Back to blocking reads for a regular file; read at most one byte past the cap, so a file
  // that grows while it is read is still caught.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<uint8_t> out(size_t(st.st_size));
  size_t got = 0;
  for (;;) {
    // A full buffer doesn't prove the end of the file; only a read of 0 does. With a 10-byte file
    // and a cap of 100, the buffer fills at 10, grows to min(4096, 101) = 101, the next read
    // returns 0 and the result is cut back to 10.
    if (got == out.size()) {
      if (int64_t(out.size()) > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
      out.resize(std::min<size_t>(std::max<size_t>(out.size() * 2, 4096), size_t(maxBytes) + 1));
      if (got == out.size()) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (int64_t(got) > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
  out.resize(got);
  return out;
}

std::optional<std::string> ReadText(const std::string& path, int64_t maxBytes, std::string* error) {
  auto bytes = ReadBytes(path, maxBytes, error);
  if (!bytes) return std::nullopt;
  // Bytes are taken over unchanged: no decoding, no newline conversion, and embedded NULs stay.
  return std::string(bytes->begin(), bytes->end());
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  static std::atomic<unsigned> serial{0};
  // Process id and counter keep simultaneous writers off each other's temporary file, as in
  // "a.txt.tmp4242-0". Staying in the same directory lets rename replace the target in one step.
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  {
    // The inner scope closes the file before it is renamed.
    File f;
    if (!f.Open(tmp, File::Mode::Truncate)) return false;
    if (!f.WriteAt(0, data, size)) {
      f.Close();
      Delete(tmp);
      return false;
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::warn("FileUtil: cannot replace", path, "-", std::strerror(errno));
    Delete(tmp);
    return false;
  }
  return true;
}

std::string DirName(const std::string& path) {
  // "x" gives "", "/x" gives "/" and "a/b/" gives "a/b".
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& path) {
  std::string name = FileName(path);
  size_t dot = name.find_last_of('.');
  // A leading dot marks a hidden name, not an extension: ".profile" gives "", while "a.tar.gz"
  // gives ".gz".
  return (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
}

std::string FileNameWithoutExtension(const std::string& path) {
  std::string name = FileName(path);
  std::string ext = Extension(name);
  return name.substr(0, name.size() - ext.size());
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // An absolute second path replaces the first: "/save" and "/tmp/x" give "/tmp/x".
  if (b.front() == '/') return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

}  // namespace FileUtil

File& File::operator=(File&& o) noexcept {
  // Without this check, self-assignment would close the descriptor it is meant to keep.
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode, bool quietIfMissing) {
  // The old file is let go first, so a failed Open leaves this object closed.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case Mode::Truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  if (mode != Mode::Read && !FileUtil::MakeDirs(FileUtil::DirName(path))) return false;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (!(quietIfMissing && errno == ENOENT)) Log::warn("File: cannot open", path, "-", std::strerror(errno));
    return false;
  }
  struct stat st;
  // Opening a directory read-only succeeds on POSIX systems, so it has to be refused here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    Log::warn("File: cannot open", path, "- it is a directory");
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

int64_t File::ReadAt(int64_t position, void* dst, size_t size) {
  if (fd_ < 0 || position < 0) return -1;
  for (;;) {
    // A single pread may return fewer bytes than asked for, so callers must use the returned
    // count.
    ssize_t n = ::pread(fd_, dst, size, off_t(position));
    if (n >= 0) return int64_t(n);
    if (errno == EINTR) continue;
    Log::warn("File: read failed for", path_, "-", std::strerror(errno));
    return -1;
  }
}

bool File::WriteAt(int64_t position, const void* src, size_t size) {
  if (fd_ < 0 || position < 0) return false;
  const char* p = static_cast<const char*>(src);
  // pwrite may take only part of the data: if 4 of 10 bytes go out, the next round writes the
  // other 6 from position + 4. A size of 0 succeeds without writing.
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, p, size, off_t(position));
    if (n < 0) {
      if (errno == EINTR) continue;
      Log::warn("File: write failed for", path_, "-", std::strerror(errno));
      return false;
    }
    p += n;
    position += n;
    size -= size_t(n);
  }
  return true;
}

int64_t File::Length() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool File::Truncate(int64_t length) {
  if (fd_ < 0 || length < 0) return false;
  // A length beyond the current end extends the file with zero bytes.
  if (::ftruncate(fd_, off_t(length)) == 0) return true;
  Log::warn("File: cannot truncate", path_, "-", std::strerror(errno));
  return false;
}

bool File::Sync() {
  if (fd_ < 0) return false;
  if (::fdatasync(fd_) == 0) return true;
  Log::warn("File: sync failed for", path_, "-", std::strerror(errno));
  return false;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the object closed, so a second Close or the destructor won't close a descriptor number
  // that has since been reused.
  fd_ = -1;
}

}  // namespace engine
