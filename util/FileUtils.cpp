/*
 * Filters paths by regular expression, walks directories with that filter, and guards copies and
 * moves. IsMatch decides for both forms of FindFiles; the by-value form only supplies a fresh list
 * to the recursive one. Copy and move both go through Destination first, whose empty result means
 * there is nothing to do.
 */
#include "util/FileUtils.h"

#include <regex>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Md5.h"

namespace FileUtils {

namespace fu = engine::FileUtil;

namespace {
bool Search(const std::string& text, const std::string& pattern, bool& ok) {
  try {
    return std::regex_search(text, std::regex(pattern));
  } catch (const std::regex_error& e) {
    engine::Log::error("FileUtils: bad regular expression", pattern, "-", e.what());
    // Lets IsMatch tell a broken pattern from a plain mismatch; otherwise a bad exclude pattern
    // would let paths through.
    ok = false;
    return false;
  }
}
}  // namespace

std::string GetFileMD5(const std::string& path) { return engine::Md5::FileHex(path); }

bool IsMatch(const std::string& path, const std::string& matchRegex, const std::string& excludeRegex) {
  bool ok = true;
  // An empty path skips the match pattern but is still tested against a non-empty exclude pattern.
  if (!path.empty() && !Search(path, matchRegex, ok)) return false;
  if (!ok) return false;
  if (excludeRegex.empty()) return true;
  bool excluded = Search(path, excludeRegex, ok);
  return ok && !excluded;
}

std::string RegexOfFileType(const std::string& type) {
  if (!type.empty() && type[0] == '.') return "\\" + type + "$";
  return "\\." + type + "$";
}

std::vector<std::string>& FindFiles(const std::string& path, bool dirOnly, std::vector<std::string>& res,
                                    const std::string& matchRegex, const std::string& excludeRegex, int maxDepth) {
  if (dirOnly) {
    if (fu::IsDirectory(path) && IsMatch(path, matchRegex, excludeRegex)) res.push_back(path);
    return res;
  }
  if (fu::IsFile(path)) {
    if (IsMatch(path, matchRegex, excludeRegex)) res.push_back(path);
    return res;
  }
  if (!fu::IsDirectory(path)) return res;
  // The directory's own match does not gate the descent: with "\\.png$" a folder named "art" is
  // left out, yet the images in it are still found.
  if (IsMatch(path, matchRegex, excludeRegex)) res.push_back(path);
  // With maxDepth 1 the entries are visited at depth 0, so a subfolder may be listed but is not
  // opened.
  if (maxDepth != 0)
    for (const std::string& entry : fu::List(path)) FindFiles(entry, false, res, matchRegex, excludeRegex, maxDepth - 1);
  return res;
}

std::vector<std::string> FindFiles(const std::string& path, bool dirOnly, const std::string& matchRegex,
                                   const std::string& excludeRegex, int maxDepth) {
  std::vector<std::string> res;
  FindFiles(path, dirOnly, res, matchRegex, excludeRegex, maxDepth);
  return res;
}

bool MakePath(const std::string& path) { return path.empty() || fu::MakeDirs(path); }

namespace {
// The checked destination, or "" when nothing should happen.
std::string Destination(const std::string& src, std::string dst) {
  if (!fu::IsFile(src)) return {};
  // Done before the comparison below, so that copying a file into its own folder counts as the
  // same path.
  if (fu::IsDirectory(dst)) dst = fu::Join(dst, fu::FileName(src));
  if (dst == src) return {};
  return dst;
}
}  // namespace

bool CopyFileChecked(const std::string& src, const std::string& dst, bool overwrite) {
  std::string to = Destination(src, dst);
  if (to.empty() || (fu::Exists(to) && !overwrite)) return false;
  return fu::Copy(src, to, true);
}

bool MoveFileChecked(const std::string& src, const std::string& dst) {
  std::string to = Destination(src, dst);
  if (to.empty()) return false;
  // Destination has checked the source, so a missing one leaves the old destination in place. A
  // failed delete leaves the source unmoved.
  if (fu::Exists(to) && !fu::Delete(to)) return false;
  return fu::Move(src, to);
}

std::string GetFileName(const std::string& path) { return fu::FileName(path); }
std::string GetFileNameWithoutExtension(const std::string& path) { return fu::FileNameWithoutExtension(path); }
std::string GetDirectoryName(const std::string& path) { return fu::DirName(path); }
std::string Combine(const std::string& a, const std::string& b) { return fu::Join(a, b); }

}  // namespace FileUtils
