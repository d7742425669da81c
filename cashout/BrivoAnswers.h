#pragma once
// Parsers of the texts the cash-reward host sends back. Host text is outside input: anything
// malformed gives a failure result and one log line, never an exception.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cashout/BrivoTypes.h"

namespace BrivoAnswers {

// Splits at `sep`, keeping empty pieces ("a,,b" -> "a", "", "b"; "" -> one empty piece).
std::vector<std::string> Split(std::string_view s, char sep);

// Decimal numbers with a point as separator, the whole text (blanks around are allowed).
std::optional<float> ParseFloat(std::string_view s);
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);

// An event answer: fields "0", error code -> failure; fields "1", reward type, content -> success.
// Returns the success flag; a malformed answer is a failure with ErrorCode UNKNOW.
bool ParseEventResult(const std::string& result, CustomEventResult& out);

// The goods text: items separated by ",", each of nine fields separated by "|" (Id, Type, Name,
// Image, Price, PointPrice, Des, Stock, RedeemWay); "[comma]" in Des stands for ",". Items with the
// wrong number of fields or a field that is not a number are skipped (and counted).
struct GoodsSets {
  std::vector<Goods> byCash;          // redeem way 2
  std::vector<Goods> byToken;         // redeem way 1
  std::vector<Goods> byCashAndToken;  // redeem way 0
  int skipped = 0;
};
GoodsSets ParseGoodsList(const std::string& text);

// Float as the shortest decimal text that reads back to the same value ("12.5", "0.1").
std::string FormatFloat(float v);

}  // namespace BrivoAnswers
