#pragma once
// The comparison behind `knife --verify`: what a replay of a session earned, held against the
// ledger of the save directory it was recorded in. A pure function of its rows, so that each way a
// ledger can differ is shown from a few rows, without playing anything.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/BrivoService.h"

namespace app {

using CreditRow = host::BrivoService::CreditRow;

// One stage's money pieces in the replay, and the ledger rows they made.
struct StagePay {
  int stage = 0;
  std::vector<int> types;  // money type of each piece
  int hit = 0;
  std::vector<int> events;  // events the stage asked to be paid
  std::vector<int64_t> seqs;
};

struct CreditCheckInput {
  std::vector<StagePay> stages;
  std::vector<CreditRow> due;     // the replay's rows after the session's start, as its service settled them
  std::vector<CreditRow> ledger;  // the save directory's ledger as it stands
  std::set<int64_t> inFlight;     // events still unanswered when the session ended
  int64_t startSeq = 0;           // the last row before the session
  int64_t endMs = 0;              // rows launched after this belong to later sessions
};

struct CreditCheck {
  std::vector<std::string> lines;       // the report, a line each: stages and their rows, other rewards, mismatches
  std::vector<std::string> mismatches;  // what the ledger has that the play did not earn, or the other way
  int dueCount = 0;                     // paid rows the play earned
  int credited = 0;                     // paid rows of the session in the ledger (in flight ones that will be)
  int later = 0;                        // rows of later sessions, not checked
};

CreditCheck CompareCredits(const CreditCheckInput& in);

}  // namespace app
