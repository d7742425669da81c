#!/usr/bin/env python3
"""Draws the difficulty curve that `levelcheck --curve CSV` measured.

    build/release/levelcheck --curve /tmp/curve.csv
    python3 tools/levelcheck/curve.py /tmp/curve.csv docs/difficulty.png

Top: the aiming bot's median time per stage (the band spans its fastest and slowest seed) and its
trend (a running median over five stages), boss stages marked. Bottom: the lives a blind tapper (a tap every half second, never aiming) loses on
each stage, as a share of the three a game has, and how often it still clears the stage.
Prints the same figures as a table.
"""
import csv
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    rows = {}
    games = []
    with open(sys.argv[1]) as f:
        lines = f.read().splitlines()
    for line in lines:
        if line.startswith("# blind games from stage 1 ended on stages:"):
            games = [int(x) for x in line.split(":", 1)[1].split()]
    for r in csv.DictReader(l for l in lines if not l.startswith("#")):
        rows.setdefault(int(r["stage"]), []).append(r)
    stages = sorted(rows)
    med, lo, hi, lost, blind_clear, bot_clear = [], [], [], [], [], []
    for s in stages:
        t = [float(r["bot_seconds"]) for r in rows[s]]
        med.append(statistics.median(t))
        lo.append(min(t))
        hi.append(max(t))
        lost.append(statistics.mean(int(r["blind_lives_lost"]) for r in rows[s]))
        blind_clear.append(statistics.mean(int(r["blind_cleared"]) for r in rows[s]))
        bot_clear.append(statistics.mean(int(r["bot_cleared"]) for r in rows[s]))

    fig, (a, b) = plt.subplots(2, 1, figsize=(11, 7.5), sharex=True, gridspec_kw={"height_ratios": [3, 2]})
    a.fill_between(stages, lo, hi, color="#9ecae1", alpha=0.5, label="fastest to slowest seed")
    a.plot(stages, med, color="#08519c", lw=1.2, marker="o", ms=3, label="median of the seeds")
    # The trend: a running median over five stages, which each play one template.
    trend = [statistics.median(med[max(0, i - 2):i + 3]) for i in range(len(med))]
    a.plot(stages, trend, color="#f16913", lw=2.5, label="trend (running median of 5 stages)")
    boss = [s for s in stages if s % 5 == 0]
    a.scatter(boss, [med[stages.index(s)] for s in boss], color="#d62728", zorder=3, s=22, label="boss stage")
    for s in range(11, stages[-1] + 1, 10):
        a.axvline(s - 0.5, color="#888", lw=0.8, ls=":")
        b.axvline(s - 0.5, color="#888", lw=0.8, ls=":")
    a.set_ylabel("aiming bot: seconds to clear")
    a.set_title("Difficulty by stage (%d seeds a stage; dotted lines: a new element every ten stages)" %
                len(rows[stages[0]]))
    a.legend(loc="upper left")
    a.grid(alpha=0.3)
    b.bar(stages, lost, color="#fd8d3c", label="blind taps: lives lost (of 3)")
    b.plot(stages, [3 * c for c in blind_clear], color="#31a354", lw=1.5, marker=".",
           label="blind taps: stage cleared (share x 3)")
    b.set_ylim(0, max(3.2, max(lost) + 0.2))
    if games:
        b.set_title("blind games from stage 1 (3 lives, no continue): median end on stage %g, range %d-%d (%d games)" %
                    (statistics.median(games), min(games), max(games), len(games)), fontsize=9)
    b.set_xlabel("stage")
    b.set_ylabel("blind tapper")
    b.legend(loc="upper left", fontsize=8)
    b.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(sys.argv[2], dpi=90)

    print("stage  bot_median_s  trend_s  bot_min_s  bot_max_s  bot_cleared  blind_lives_lost  blind_cleared")
    for i, s in enumerate(stages):
        print("%5d  %12.1f  %7.1f  %9.1f  %9.1f  %11.2f  %16.2f  %13.2f" %
              (s, med[i], trend[i], lo[i], hi[i], bot_clear[i], lost[i], blind_clear[i]))
    if games:
        print("blind games from stage 1 ended on stages: %s (median %g)" %
              (" ".join(map(str, sorted(games))), statistics.median(games)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
