#pragma once
// File helpers of the package code: digests, regular-expression filters, a directory walk and
// checked copies and moves. Regular expressions search anywhere in the path; one that does not
// compile is logged and matches nothing.
#include <string>
#include <vector>

namespace FileUtils {

// The MD5 digest of the file's bytes, 32 lower-case hex digits; "" when it cannot be read.
std::string GetFileMD5(const std::string& path);
// False when the path is not empty and does not match `matchRegex`; otherwise true when
// `excludeRegex` is empty, else true exactly when the path does not match it.
bool IsMatch(const std::string& path, const std::string& matchRegex, const std::string& excludeRegex);
// "\\.png$" for "png" or ".png".
std::string RegexOfFileType(const std::string& type);
// Collects matching paths into `resFiles` (and returns them). With `dirOnly` only `path` itself,
// if it is a directory, is considered. A matching directory is added too; with maxDepth != 0 its
// entries are visited with maxDepth - 1 (negative: every level below).
std::vector<std::string>& FindFiles(const std::string& path, bool dirOnly, std::vector<std::string>& resFiles,
                                    const std::string& matchRegex, const std::string& excludeRegex, int maxDepth);
std::vector<std::string> FindFiles(const std::string& path, bool dirOnly, const std::string& matchRegex,
                                   const std::string& excludeRegex, int maxDepth);
// Creates the directory and its missing parents; true when it exists afterwards ("" counts).
bool MakePath(const std::string& path);
// Nothing when the source is missing, when source and destination are the same, or when the
// destination exists and `overwrite` is false. A destination that is a directory gets the
// source's file name. True when the copy was made.
bool CopyFileChecked(const std::string& src, const std::string& dst, bool overwrite);
// Like the copy, but an existing destination is deleted first and the file is moved.
bool MoveFileChecked(const std::string& src, const std::string& dst);

std::string GetFileName(const std::string& path);
std::string GetFileNameWithoutExtension(const std::string& path);
std::string GetDirectoryName(const std::string& path);
std::string Combine(const std::string& a, const std::string& b);

}  // namespace FileUtils
