/*
 * Compares the credits a session's play should have earned with the rows in the ledger, and
 * produces mismatches, readable lines and counts. Ledger rows are first cut down to the session,
 * then matched with the due rows by seq in both directions, so missing, differing and surplus
 * credits all show up. The report lines and totals are built last, because they use the verdicts
 * and mismatches found before.
 */
#include "app/CreditCheck.h"

#include <algorithm>
#include <map>

namespace app {

namespace {

std::string Amount(const CreditRow& r) {
  if (r.kind == 4) return host::BrivoService::FormatMicros(r.amount) + " cash";
  if (r.kind == 5) return std::to_string(r.amount) + " coins";
  return "nothing";
}

// A row counts as paid only when it is answered and its kind is not 0, so a pending row is unpaid
// whatever its amount.
bool Paid(const CreditRow& r) { return r.status == "answered" && r.kind != 0; }

}  // namespace

CreditCheck CompareCredits(const CreditCheckInput& in) {
  CreditCheck out;
  // The session's rows: after its start, launched before its end (later sessions' rows follow).
  std::vector<CreditRow> session;
  for (const CreditRow& r : in.ledger) {
    // With startSeq 10 and endMs 5000, seq 10 is skipped, seq 11 launched at 5000 belongs to the
    // session, and seq 12 launched at 5001 is counted as later.
    if (r.seq <= in.startSeq) continue;
    if (r.launchedMs > in.endMs) ++out.later;
    else session.push_back(r);
  }

  // The maps point into in.due and session, so neither may be changed from here on. If a seq
  // occurs twice, the last row wins.
  std::map<int64_t, const CreditRow*> dueBySeq, gotBySeq;
  for (const CreditRow& r : in.due) dueBySeq[r.seq] = &r;
  for (const CreditRow& r : session) gotBySeq[r.seq] = &r;
  std::map<int64_t, std::string> verdict;  // seq -> "ok" or what is wrong
  for (const CreditRow& r : in.due) {
    auto it = gotBySeq.find(r.seq);
    if (it == gotBySeq.end()) {
      verdict[r.seq] = "MISSING from the ledger";
      out.mismatches.push_back("credit seq=" + std::to_string(r.seq) + " event=" + std::to_string(r.event) + ": due " +
                               Amount(r) + ", not in the ledger");
      continue;
    }
    const CreditRow& g = *it->second;
    // A pending row that is known to be in flight is accepted before event and amount are
    // compared.
    if (g.status == "pending" && in.inFlight.count(r.seq)) {
      verdict[r.seq] = "ok, in flight: paid at the next start";
      continue;
    }
    // Kind and amount are compared only for paid rows: two unpaid rows with the same event match
    // even if their amounts differ.
    bool same = g.event == r.event && Paid(g) == Paid(r) && (!Paid(r) || (g.kind == r.kind && g.amount == r.amount));
    if (same) {
      verdict[r.seq] = "ok";
    } else {
      verdict[r.seq] = "MISMATCH";
      out.mismatches.push_back("credit seq=" + std::to_string(r.seq) + " event=" + std::to_string(g.event) +
                               ": the ledger has " + Amount(g) + (Paid(g) ? "" : " (" + g.status + ")") +
                               ", the play earned event " + std::to_string(r.event) + " " + Amount(r));
    }
  }
  for (const CreditRow& g : session)
    if (!dueBySeq.count(g.seq))
      out.mismatches.push_back("credit seq=" + std::to_string(g.seq) + " event=" + std::to_string(g.event) +
                               ": the ledger has " + Amount(g) + ", the play earned nothing of it");

  auto describe = [&](int64_t seq) {
    // Uses count before the lookup because operator[] on a map would insert a null pointer for an
    // unknown seq.
    const CreditRow* r = dueBySeq.count(seq) ? dueBySeq[seq] : nullptr;
    std::string s = "seq " + std::to_string(seq);
    if (r) s += " event " + std::to_string(r->event) + " due " + Amount(*r);
    if (gotBySeq.count(seq)) s += ", ledger " + Amount(*gotBySeq[seq]);
    return s + " [" + verdict[seq] + "]";
  };
  // Collects the seqs printed under a stage, so that the loop after it lists just the remaining
  // due rows as other rewards.
  std::set<int64_t> stageSeqs;
  for (const StagePay& s : in.stages) {
    std::string types, events;
    for (int t : s.types) types += (types.empty() ? "" : " ") + std::to_string(t);
    for (int e : s.events) events += (events.empty() ? "" : " ") + std::to_string(e);
    out.lines.push_back("stage " + std::to_string(s.stage) + ": pieces hit " + std::to_string(s.hit) + " of " +
                        std::to_string(s.types.size()) + " (money types " + types + "), events due " +
                        (events.empty() ? "none" : events));
    for (int64_t seq : s.seqs) {
      stageSeqs.insert(seq);
      out.lines.push_back("  " + describe(seq));
    }
  }
  for (const CreditRow& r : in.due)
    if (!stageSeqs.count(r.seq)) out.lines.push_back("other reward: " + describe(r.seq));
  for (const std::string& m : out.mismatches) out.lines.push_back("mismatch: " + m);
  if (out.later)
    out.lines.push_back(std::to_string(out.later) + " later rows of the ledger belong to later sessions; not checked");

  // Example: three paid credits are due, two are answered in the ledger and one is pending in
  // flight. dueCount is 3, and credited is 2 here and 3 after the loop below.
  out.dueCount = int(std::count_if(in.due.begin(), in.due.end(), Paid));
  out.credited = int(std::count_if(session.begin(), session.end(), Paid));
  // Events in flight at the end count as credited once the ledger pays them at the next start.
  for (const CreditRow& g : session)
    if (g.status == "pending" && in.inFlight.count(g.seq) && dueBySeq.count(g.seq) && Paid(*dueBySeq[g.seq]))
      ++out.credited;
  return out;
}

}  // namespace app
