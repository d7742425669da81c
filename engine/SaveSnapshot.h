#pragma once
// Save files as bytes, for a session log that must hold the save state a session started from:
// a SQLite database read as one consistent image (what its write-ahead log holds included), any
// other file as it is, and writing them back into a save directory.
#include <optional>
#include <string>

namespace engine::SaveSnapshot {

enum class Read { Ok, Absent, Failed };

// The database at `path` as one image (nothing written to it). Absent when there is no file.
Read Database(const std::string& path, std::string* bytes, std::string* error);
// A plain file's bytes.
Read File(const std::string& path, std::string* bytes, std::string* error);
// Writes `bytes` to `path` through a temporary file and a rename (never half a file).
bool Write(const std::string& path, const std::string& bytes, std::string* error);

std::string Base64(const std::string& bytes);
// Nothing on text that is not base64.
std::optional<std::string> FromBase64(const std::string& text);

}  // namespace engine::SaveSnapshot
