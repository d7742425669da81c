/*
 * Turns the host's answer texts into numbers, event records and goods lists, and floats back into
 * text for storage. The numeric parsers share one template that accepts a text only when all of it
 * is a number, so "12abc" gives nothing instead of 12. The event and goods parsers cut their input
 * with Split and then run the pieces through those parsers. No state is kept between calls.
 */
#include "cashout/BrivoAnswers.h"

#include <charconv>
#include <cmath>

#include "engine/Log.h"

namespace BrivoAnswers {

namespace {

// The result is a view into the caller's buffer, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

template <class T>
std::optional<T> ParseWhole(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  // from_chars accepts a leading minus but no plus, so a plus is dropped first: "+5" reads as 5.
  if (s.front() == '+') s.remove_prefix(1);
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value outside T's range fails through ec ("3000000000" as int32_t), and trailing characters
  // fail through end.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Continues behind the inserted text, so a replacement that contains `from` is not replaced
    // again. `from` must not be empty, or the search would never advance.
    pos += to.size();
  }
  return s;
}

}  // namespace

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      // Runs even when nothing is left, so "a," gives "a" and "". The result therefore has at
      // least one piece, which is why ParseEventResult may read fields[0] unchecked.
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

std::optional<float> ParseFloat(std::string_view s) {
  auto v = ParseWhole<float>(s);
  // from_chars also accepts "inf" and "nan", which are no usable amounts.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}
std::optional<int32_t> ParseInt32(std::string_view s) { return ParseWhole<int32_t>(s); }
std::optional<int64_t> ParseInt64(std::string_view s) { return ParseWhole<int64_t>(s); }

bool ParseEventResult(const std::string& result, CustomEventResult& out) {
  // Clears a reused record first, so each failure path leaves UNKNOW unless a code was parsed:
  // "0,10007" returns false with ErrorCode 10007, "0,x" returns false with UNKNOW.
  out = CustomEventResult{};
  auto fields = Split(result, ',');
  std::string_view head = Trim(fields[0]);
  if (head == "0") {
    if (fields.size() < 2) {
      engine::Log::warn("cash-reward event answer without an error code:", result);
      return false;
    }
    if (auto code = ParseInt32(fields[1])) {
      out.ErrorCode = *code;
    } else {
      engine::Log::warn("cash-reward event answer with a bad error code:", result);
    }
    return false;
  }
  if (head != "1" || fields.size() < 3) {
    engine::Log::warn("malformed cash-reward event answer:", result);
    return false;
  }
  auto type = ParseInt32(fields[1]);
  if (!type) {
    engine::Log::warn("cash-reward event answer with a bad reward type:", result);
    return false;
  }
  out.Reward.RewardType = *type;
  out.Reward.RewardContent = fields[2];
  return true;
}

GoodsSets ParseGoodsList(const std::string& text) {
  GoodsSets sets;
  // Without this check Split would return one empty piece, and an empty shop would count as one
  // skipped item.
  if (Trim(text).empty()) return sets;
  for (const std::string& item : Split(text, ',')) {
    auto f = Split(item, '|');
    Goods g;
    std::optional<int32_t> id, type, point, stock, way;
    // The field count guards the indexing below; with any other count the optionals stay empty and
    // the item fails the same test as a bad number.
    if (f.size() == 9) {
      id = ParseInt32(f[0]);
      type = ParseInt32(f[1]);
      point = ParseInt32(f[5]);
      stock = ParseInt32(f[7]);
      way = ParseInt32(f[8]);
    }
    if (!id || !type || !point || !stock || !way) {
      engine::Log::warn("skipping a malformed goods item:", item);
      ++sets.skipped;
      continue;
    }
    g.Id = *id;
    g.Type = *type;
    g.Name = f[2];
    g.Image = f[3];
    g.Price = f[4];
    g.PointPrice = *point;
    // Done only after splitting, because a real comma in the text would have ended the item.
    g.Des = ReplaceAll(f[6], "[comma]", ",");
    g.Stock = *stock;
    g.RedeemWay = *way;
    switch (g.RedeemWay) {
      case 2: sets.byCash.push_back(std::move(g)); break;
      case 1: sets.byToken.push_back(std::move(g)); break;
      case 0: sets.byCashAndToken.push_back(std::move(g)); break;
      default: break;  // ways this game does not offer
    }
  }
  return sets;
}

std::string FormatFloat(float v) {
  char buf[64];
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace BrivoAnswers
