// Parsers of the cash-reward host's answer texts, including texts a broken host might send.
#include <gtest/gtest.h>

#include "cashout/BrivoAnswers.h"

namespace {

// Feeds literal answer texts to the BrivoAnswers parsers and compares the resulting records field
// by field. Event answers fill a caller's record and return success, number parsers return an
// optional, and goods lists are sorted into sets with a count of skipped items. No state is shared
// between the tests, and bad input must show up in these results, not as an exception.
struct EventCase {
  const char* text;
  bool success;
  int32_t errorCode;
  int32_t rewardType;
  const char* content;
};

TEST(BrivoAnswers, EventAnswersGiveSuccessOrFailureRecords) {
  const EventCase cases[] = {
      {"0,10005", false, 10005, 0, ""},
      {"0,10007", false, 10007, 0, ""},
      {"0,-10001", false, -10001, 0, ""},
      {"1,4,0.5", true, 0, 4, "0.5"},
      {"1,5,300", true, 0, 5, "300"},
      // Malformed: a failure record with an unknown error, never an exception.
      {"", false, 0, 0, ""},
      {"0", false, 0, 0, ""},
      {"0,abc", false, 0, 0, ""},
      {"1", false, 0, 0, ""},
      {"1,4", false, 0, 0, ""},
      {"1,x,0.5", false, 0, 0, ""},
      {"2,4,0.5", false, 0, 0, ""},
      {",,,", false, 0, 0, ""},
      {"\xff\xfe", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    CustomEventResult r;
    // A leftover value shows that the parser resets the code itself: malformed answers must end
    // with 0, not 123.
    r.ErrorCode = 123;
    EXPECT_EQ(BrivoAnswers::ParseEventResult(c.text, r), c.success) << c.text;
    EXPECT_EQ(r.ErrorCode, c.errorCode) << c.text;
    EXPECT_EQ(r.Reward.RewardType, c.rewardType) << c.text;
    EXPECT_EQ(r.Reward.RewardContent, c.content) << c.text;
  }
}

TEST(BrivoAnswers, NumbersUseAPointAndTheWholeText) {
  EXPECT_FLOAT_EQ(BrivoAnswers::ParseFloat("12.5").value(), 12.5f);
  EXPECT_FLOAT_EQ(BrivoAnswers::ParseFloat(" -1 ").value(), -1.f);
  EXPECT_FLOAT_EQ(BrivoAnswers::ParseFloat("+3").value(), 3.f);
  // The whole text must be one finite number: "12abc" has a tail, and "1e99" is beyond the range
  // of a float.
  for (const char* bad : {"", "12,5", "1.2.3", "nan", "inf", "12abc", "-", "1e99"})
    EXPECT_FALSE(BrivoAnswers::ParseFloat(bad).has_value()) << bad;
  // The largest 32-bit value passes, and one more is refused instead of wrapping round.
  EXPECT_EQ(BrivoAnswers::ParseInt32("2147483647").value(), 2147483647);
  EXPECT_FALSE(BrivoAnswers::ParseInt32("2147483648").has_value());
  EXPECT_FALSE(BrivoAnswers::ParseInt32("7.5").has_value());
  EXPECT_EQ(BrivoAnswers::ParseInt64("1700000000123").value(), 1700000000123LL);
}

TEST(BrivoAnswers, GoodsAreSortedByRedeemWayWithRealCommas) {
  // Commas separate items and bars separate fields, so a comma inside a text travels as "[comma]".
  // The last field picks the set: 2 is cash, 1 token, 0 both; the 7 fits none.
  const std::string text =
      "1|1|Amazon 5|amazon|5|0|Sent by e-mail[comma] in 3 days[comma] no fee|200|2,"
      "4|3|Pack|coins|0|3000|Coins only|500|1,"
      "5|1|Steam|steam|15|20000|Both|50|0,"
      "6|1|Odd|odd|1|1|Other way|1|7";
  auto sets = BrivoAnswers::ParseGoodsList(text);
  ASSERT_EQ(sets.byCash.size(), 1u);
  EXPECT_EQ(sets.byCash[0].Id, 1);
  EXPECT_EQ(sets.byCash[0].Des, "Sent by e-mail, in 3 days, no fee");
  EXPECT_EQ(sets.byCash[0].Price, "5");
  EXPECT_EQ(sets.byCash[0].Stock, 200);
  ASSERT_EQ(sets.byToken.size(), 1u);
  EXPECT_EQ(sets.byToken[0].PointPrice, 3000);
  ASSERT_EQ(sets.byCashAndToken.size(), 1u);
  EXPECT_EQ(sets.byCashAndToken[0].Name, "Steam");
  EXPECT_EQ(sets.skipped, 0);  // an unknown redeem way is dropped, not malformed
}

TEST(BrivoAnswers, MalformedGoodsItemsAreSkippedAndTheRestKept) {
  // Only item 2 is well formed: the first has "x" for its id, the third has too few fields, and
  // the last is nothing but bars.
  auto sets = BrivoAnswers::ParseGoodsList("x|1|A|a|5|0|d|1|2,2|1|B|b|5|0|d|1|2,3|1|too|few,|||||||||");
  ASSERT_EQ(sets.byCash.size(), 1u);
  EXPECT_EQ(sets.byCash[0].Id, 2);
  EXPECT_EQ(sets.skipped, 3);
  EXPECT_TRUE(BrivoAnswers::ParseGoodsList("").byCash.empty());
}

TEST(BrivoAnswers, FloatTextReadsBackToTheSameValue) {
  for (float v : {0.f, 0.1f, 12.5f, 17.9f, 15.67f, 1234567.f, 0.01f}) {
    auto back = BrivoAnswers::ParseFloat(BrivoAnswers::FormatFloat(v));
    ASSERT_TRUE(back.has_value());
    // The comparison is exact, so the text needs enough digits: six would turn 1234567 into
    // 1234570.
    EXPECT_EQ(*back, v);
  }
  EXPECT_EQ(BrivoAnswers::FormatFloat(12.5f), "12.5");
}

}  // namespace
