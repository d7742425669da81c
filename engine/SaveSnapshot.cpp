/*
 * Carries save files between disk, byte strings and Base64 text. The two readers answer with a
 * Read value: they assign the bytes on Ok alone and fill in an error on Failed alone, so Absent
 * leaves both as they were. A caller may pass a null error but must supply the bytes string.
 */
#include "engine/SaveSnapshot.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine::SaveSnapshot {

namespace fs = std::filesystem;

Read Database(const std::string& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Read::Absent;
  sqlite3* db = nullptr;
  // Read-write without create: a WAL database needs its shared-memory file to be read.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It holds the message and must
    // still be closed; it is null when memory ran out.
    if (error) *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return Read::Failed;
  }
  // Waits up to 2000 ms for a lock held by another connection before giving up.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_int64 size = 0;
  // A read transaction makes the image one consistent state.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  // With flags 0 the image is a separate allocation that the caller owns, hence the sqlite3_free
  // below.
  unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (!image) {
    if (error) *error = "cannot read " + path + " as a database: " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return Read::Failed;
  }
  bytes->assign(reinterpret_cast<const char*>(image), size_t(size));
  sqlite3_free(image);
  sqlite3_close(db);
  return Read::Ok;
}

Read File(const std::string& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Read::Absent;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file sets the fail bit on ss, not on in, so it returns Ok with no bytes. A file that
  // would not open ends up here.
  if (!in && !in.eof()) {
    if (error) *error = "cannot read " + path;
    return Read::Failed;
  }
  *bytes = ss.str();
  return Read::Ok;
}

bool Write(const std::string& path, const std::string& bytes, std::string* error) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing first lets the check below see a failed write, and that return leaves the old file
    // at path in place.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    if (error) *error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::string Base64(const std::string& bytes) {
  // Four characters for every three bytes begun, plus the terminating NUL that EVP_EncodeBlock
  // writes: 5 bytes need 4 * 2 + 1 = 9, and the resize then keeps 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // EVP_DecodeBlock tolerates whitespace at either end, so the alphabet is checked here first and
  // a space or line break is refused.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as bytes: take them off again.
  size_t pad = 0;
  // "QUI=" decodes to 3 bytes and keeps 2; "QQ==" keeps 1.
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(size_t(n) - pad);
  return out;
}

}  // namespace engine::SaveSnapshot
