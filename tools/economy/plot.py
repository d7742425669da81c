#!/usr/bin/env python3
"""Draws the economy simulator's curves from DIR/player_days.csv into DIR:

  balance_by_type.png     the US balance over the days, per player type (median and 10-90% band)
  payout_distribution.png what a player is paid on a day played (all types, and per type)
  days_to_ceiling.png     share of each type's players that reached $10, $15 and $17.9 by each day

usage: plot.py DIR
"""
import csv
import os
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402

CEILING = 17.9


def read_rows(path):
    rows = []
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            rows.append({
                "player": int(r["player"]),
                "type": r["type"],
                "day": int(r["day"]),
                "active": r["active"] == "1",
                "pay": float(r["day_pay"]),
                "balance": float(r["balance"]),
            })
    return rows


def percentile(values, q):
    if not values:
        return 0.0
    v = sorted(values)
    pos = q * (len(v) - 1)
    lo = int(pos)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (pos - lo)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    path = os.path.join(out, "player_days.csv")
    try:
        rows = read_rows(path)
    except (OSError, KeyError, ValueError) as e:
        print(f"plot.py: cannot read {path}: {e}", file=sys.stderr)
        return 1
    if not rows:
        print(f"plot.py: {path} has no rows", file=sys.stderr)
        return 1
    types = sorted({r["type"] for r in rows}, key=lambda t: [r["type"] for r in rows].index(t))
    days = max(r["day"] for r in rows)

    # Balance over the days, per type.
    by_type_day = defaultdict(list)
    for r in rows:
        by_type_day[(r["type"], r["day"])].append(r["balance"])
    fig, ax = plt.subplots(figsize=(8, 5))
    x = list(range(1, days + 1))
    for t in types:
        med = [percentile(by_type_day[(t, d)], 0.5) for d in x]
        lo = [percentile(by_type_day[(t, d)], 0.1) for d in x]
        hi = [percentile(by_type_day[(t, d)], 0.9) for d in x]
        line, = ax.plot(x, med, label=f"{t} (median)")
        ax.fill_between(x, lo, hi, color=line.get_color(), alpha=0.15)
    ax.axhline(CEILING, color="red", linestyle="--", linewidth=1, label="$17.9 ceiling")
    ax.set_xlabel("day")
    ax.set_ylabel("US balance ($)")
    ax.set_title("Balance over the days by player type (band: 10th-90th percentile)")
    ax.legend(loc="lower right", fontsize=8)
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "balance_by_type.png"), dpi=110)
    plt.close(fig)

    # What a player is paid on a day played.
    fig, ax = plt.subplots(figsize=(8, 5))
    active = [r for r in rows if r["active"]]
    cents = [max(r["pay"], 0.0) * 100 for r in active]
    top = max(cents) if cents else 1
    bins = [0, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000]
    bins = [b for b in bins if b <= top] + [top + 1]
    for t in types:
        vals = [max(r["pay"], 0.0) * 100 for r in active if r["type"] == t]
        if vals:
            ax.hist(vals, bins=bins, histtype="step", linewidth=1.5, label=t)
    ax.set_xscale("symlog", linthresh=1)
    ax.set_yscale("log")
    ax.set_xlabel("paid on a day played (US cents, 0 included)")
    ax.set_ylabel("player-days")
    ax.set_title("Payout distribution per player and day played")
    ax.legend(fontsize=8)
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "payout_distribution.png"), dpi=110)
    plt.close(fig)

    # Days to $10, $15 and the ceiling, as the share of each type that got there by each day.
    first_day = {}
    players_of = defaultdict(set)
    for r in sorted(rows, key=lambda r: (r["player"], r["day"])):
        players_of[r["type"]].add(r["player"])
        for goal in (10.0, 15.0, CEILING):
            key = (r["player"], goal)
            if key not in first_day and r["balance"] >= goal - 1e-6:
                first_day[key] = r["day"]
    fig, axes = plt.subplots(1, 3, figsize=(12, 4), sharey=True)
    for ax, goal in zip(axes, (10.0, 15.0, CEILING)):
        for t in types:
            ps = players_of[t]
            reached = [first_day.get((p, goal)) for p in ps]
            share = [100.0 * sum(1 for d in reached if d is not None and d <= day) / max(1, len(ps)) for day in x]
            ax.step(x, share, where="post", label=t)
        ax.set_title(f"reached ${goal:g}")
        ax.set_xlabel("day")
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("players of the type (%)")
    axes[-1].legend(fontsize=8, loc="lower right")
    fig.suptitle("Days to $10, $15 and the $17.9 ceiling")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "days_to_ceiling.png"), dpi=110)
    plt.close(fig)
    return 0


if __name__ == "__main__":
    sys.exit(main())
