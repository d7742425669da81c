// The comparison of a replayed session's money against its ledger, from rows alone: each way a
// ledger can differ from what the play earned, and what must not count as a difference.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/CreditCheck.h"

namespace {

using app::CreditRow;

// Cash is kind 4 and counts in millionths, so 500'000 reads as 0.5 cash in the report. The default
// launch time of 1000 lies before the session end of 5000 used below.
CreditRow Cash(int64_t seq, int event, int64_t micros, const char* status = "answered", int64_t launchedMs = 1000) {
  return CreditRow{seq, event, status, "", 4, micros, launchedMs};
}
// Coins are kind 5 and count whole, so 40 is 40 coins.
CreditRow Coins(int64_t seq, int event, int64_t coins) { return CreditRow{seq, event, "answered", "", 5, coins, 1000}; }
// A row that paid nothing has kind and amount 0; only its status says how it ended.
CreditRow Nothing(int64_t seq, int event, const char* status) { return CreditRow{seq, event, status, "", 0, 0, 1000}; }

struct Case {
  const char* name;
  std::vector<CreditRow> due, ledger;
  std::set<int64_t> inFlight;
  // The pieces are searched for inside the reported lines, so a case need not spell out a whole
  // line.
  std::vector<std::string> mismatches;  // each a piece of one mismatch line, in order
  // Rows due with a payment, ledger rows counted as paid, and rows launched after the session's
  // end.
  int dueCount, credited, later;
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CompareCredits : public ::testing::TestWithParam<Case> {};

TEST_P(CompareCredits, HoldsThePlayAgainstTheLedger) {
  const Case& c = GetParam();
  app::CreditCheckInput in;
  in.due = c.due;
  in.ledger = c.ledger;
  in.inFlight = c.inFlight;
  // The window every case shares: the row with seq 9 falls before it, and the row launched at 9000
  // comes after its end and counts as later.
  in.startSeq = 10;
  in.endMs = 5000;
  app::CreditCheck got = app::CompareCredits(in);
  // The loop below indexes the reported lines by the expected ones, so the counts must agree
  // before it runs.
  ASSERT_EQ(got.mismatches.size(), c.mismatches.size()) << ::testing::PrintToString(got.mismatches);
  for (size_t i = 0; i < c.mismatches.size(); ++i)
    EXPECT_NE(got.mismatches[i].find(c.mismatches[i]), std::string::npos) << got.mismatches[i];
  EXPECT_EQ(got.dueCount, c.dueCount);
  EXPECT_EQ(got.credited, c.credited);
  EXPECT_EQ(got.later, c.later);
}

// Each case lists the rows due, the ledger, the seqs in flight, the expected mismatches and the
// three counts. A pending row shows how they interact: with seq 11 in flight it counts as credited
// without a mismatch, and without that it is a mismatch and credited stays 0. The case names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompareCredits,
    ::testing::Values(
        Case{"Same", {Cash(11, 3, 500'000), Coins(12, 7, 40)}, {Cash(11, 3, 500'000), Coins(12, 7, 40)}, {}, {}, 2, 2, 0},
        Case{"MissingFromTheLedger", {Cash(11, 3, 500'000), Coins(12, 7, 40)}, {Cash(11, 3, 500'000)}, {},
             {"credit seq=12 event=7: due 40 coins, not in the ledger"}, 2, 1, 0},
        Case{"OtherAmount", {Cash(11, 3, 500'000)}, {Cash(11, 3, 600'000)}, {},
             {"the ledger has 0.6 cash, the play earned event 3 0.5 cash"}, 1, 1, 0},
        Case{"OtherKind", {Cash(11, 3, 40)}, {Coins(11, 3, 40)}, {}, {"the ledger has 40 coins"}, 1, 1, 0},
        Case{"OtherEvent", {Cash(11, 3, 500'000)}, {Cash(11, 4, 500'000)}, {}, {"seq=11 event=4"}, 1, 1, 0},
        Case{"PaidInTheLedgerOnly", {Nothing(11, 3, "failed")}, {Cash(11, 3, 500'000)}, {},
             {"the ledger has 0.5 cash, the play earned event 3 nothing"}, 0, 1, 0},
        Case{"RefusedInTheLedgerOnly", {Cash(11, 3, 500'000)}, {Cash(11, 3, 500'000, "refused")}, {},
             {"(refused), the play earned event 3 0.5 cash"}, 1, 0, 0},
        Case{"BothUnpaidAgree", {Nothing(11, 3, "failed")}, {Nothing(11, 3, "refused")}, {}, {}, 0, 0, 0},
        Case{"NotEarnedByThePlay", {}, {Coins(11, 7, 40)}, {}, {"the play earned nothing of it"}, 0, 1, 0},
        Case{"InFlightIsPaidAtTheNextStart", {Cash(11, 3, 500'000)}, {Cash(11, 3, 0, "pending")}, {11}, {}, 1, 1, 0},
        Case{"PendingButNotInFlight", {Cash(11, 3, 500'000)}, {Cash(11, 3, 0, "pending")}, {},
             {"the ledger has 0 cash (pending)"}, 1, 0, 0},
        Case{"LaterSessionsAreNotChecked", {Cash(11, 3, 500'000)},
             {Cash(11, 3, 500'000), Cash(12, 9, 900'000, "answered", 9000)}, {}, {}, 1, 1, 1},
        Case{"RowsBeforeTheSessionAreNotChecked", {Cash(11, 3, 500'000)}, {Cash(9, 1, 100), Cash(11, 3, 500'000)}, {},
             {}, 1, 1, 0}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The report names each stage with the rows its pieces made and a verdict per row; rows no stage
// made are other rewards.
TEST(CompareCreditsReport, NamesStagesRowsAndVerdicts) {
  app::CreditCheckInput in;
  in.startSeq = 10;
  in.endMs = 5000;
  // Stage 4 has two money types, one hit, event 3 due and seq 11 as its row, which gives "hit 1 of
  // 2". Stage 5 has no rows. No stage claims seq 12, so it is reported as another reward.
  in.stages = {app::StagePay{4, {1, 2}, 1, {3}, {11}}, app::StagePay{5, {1}, 0, {}, {}}};
  in.due = {Cash(11, 3, 500'000), Coins(12, 7, 40)};
  in.ledger = {Cash(11, 3, 500'000)};
  app::CreditCheck got = app::CompareCredits(in);
  std::vector<std::string> want = {
      "stage 4: pieces hit 1 of 2 (money types 1 2), events due 3",
      "  seq 11 event 3 due 0.5 cash, ledger 0.5 cash [ok]",
      "stage 5: pieces hit 0 of 1 (money types 1), events due none",
      "other reward: seq 12 event 7 due 40 coins [MISSING from the ledger]",
      "mismatch: credit seq=12 event=7: due 40 coins, not in the ledger",
  };
  // Whole lines are compared here, so the report's wording, indentation and order are all fixed by
  // this test.
  EXPECT_EQ(got.lines, want);
}

}  // namespace
