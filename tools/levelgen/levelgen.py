#!/usr/bin/env python3
"""Writes the game's level data: data/levels/levels.json.

55 normal target templates (entry i plays stage i + 1; past stage 50 the normal stages cycle
through entries 50-53 and the boss stages use entry 54) and 5 boss looks. Each normal template
has a knife count, turning legs (time, angle, a sampled easing curve) and 19 layouts (what already
sits on the target: knives, apples, items), laid out as the reward types expect:
0 first-clear, 1-6 and 13-18 ordinary, 7-9 near the cap, 10-12 capped.

The difficulty rises along the stages: the first stages turn slowly one way, later ones change
direction, speed up, stop, and carry more knives; the entries that boss stages play (every fifth)
are harder than their neighbours. Run it again after changing a rule; the output is deterministic.

    python3 tools/levelgen/levelgen.py            # writes data/levels/levels.json
    python3 tools/levelgen/levelgen.py --check    # fails if the committed file is out of date
"""
import argparse
import json
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "data", "levels", "levels.json")

NORMAL_COUNT = 55
LAYOUTS = 19
WOOD_RADIUS = 1.85   # collider radius of the wood art (400 px, rim at 188 px), local units
BOSS_RADIUS = 2.04   # boss art is 440 px with its rim at about 206 px

BOSSES = [
    ("CheeseBoss", "wood/boss_0"),
    ("LemonBoss", "wood/boss_1"),
    ("TyreBoss", "wood/boss_2"),
    ("ShieldBoss", "wood/boss_3"),
    ("CakeBoss", "wood/boss_4"),
]


# (angle list, chance) of each group of a layout but the knives, which are always placed.
GROUPS = [("AppleAngles", "applePosibility"), ("BombAngles", "bombPosibility"),
          ("ShakeKnifeAngles", "shakeKnifePosibility"), ("FreezeAngles", "freezePosibility"),
          ("HPAngle", "hpPosibility")]


def curve(kind):
    """A 0..1 easing curve as 11 samples."""
    pts = []
    for k in range(11):
        t = k / 10
        if kind == "linear":
            v = t
        elif kind == "inout":
            v = t * t * (3 - 2 * t)
        elif kind == "in":
            v = t * t
        elif kind == "out":
            v = 1 - (1 - t) * (1 - t)
        elif kind == "inoutstrong":
            v = 0.5 - 0.5 * math.cos(math.pi * t)
            v = v * v * (3 - 2 * v)
        else:
            raise ValueError(kind)
        pts.append([round(t, 3), round(v, 4)])
    return pts


def leg(time, z, kind="linear"):
    return {"time": round(time, 3), "z": round(z, 1), "curve": curve(kind)}


def difficulty(stage):
    """0 at stage 1, about 1 at stage 50; boss entries get a bump."""
    d = min(1.0, (stage - 1) / 49.0)
    if stage % 5 == 0:
        d = min(1.15, d + 0.15)
    return d


def rotation(stage, rng):
    d = difficulty(stage)
    boss = stage % 5 == 0
    base = 75 + 115 * d  # degrees per second of a plain leg
    sign = -1 if stage % 2 else 1
    if stage <= 2:
        return [leg(360 / base, sign * 360)]
    if stage <= 4:
        # Gentle: one way round, a slower and a faster stretch.
        return [leg(2.0, sign * base * 2.0, "inout"), leg(1.5, sign * base * 1.3 * 1.5, "inout")]
    legs = []
    n = 2 + min(4, int(d * 5)) + (1 if boss else 0)
    direction = sign
    for k in range(n):
        r = rng.random()
        change_dir = d > 0.15 and r < 0.25 + 0.35 * d
        if change_dir:
            direction = -direction
        if d > 0.3 and rng.random() < 0.25 * d:
            # A stop: the target holds still for a moment.
            legs.append(leg(rng.uniform(0.25, 0.6), 0))
        t = rng.uniform(0.9, 2.2) * (1.1 - 0.3 * d)
        speed = base * rng.uniform(0.8, 1.25)
        if d > 0.2 and rng.random() < 0.3 + 0.3 * d:
            # A speed-up: a short, fast sweep with a strong ease at both ends.
            speed *= 1.35 + 0.35 * d
            t *= 0.7
            kind = "inoutstrong"
        else:
            kind = rng.choice(["linear", "inout", "in", "out"] if d > 0.25 else ["linear", "inout"])
        legs.append(leg(t, direction * speed * t, kind))
    return legs


def spaced_angles(rng, count, taken, min_gap, tries=400):
    """`count` angles at least `min_gap` from each other and from `taken`."""
    out = []
    for _ in range(tries):
        if len(out) == count:
            break
        a = rng.uniform(0, 360)
        ok = all(abs(((a - b + 180) % 360) - 180) >= min_gap for b in taken + out)
        if ok:
            out.append(round(a, 1))
    return out


def layout(stage, index, rng):
    d = difficulty(stage)
    boss = stage % 5 == 0
    # Knives already stuck in the target.
    if stage <= 2:
        knives = 0
    elif stage <= 6:
        knives = rng.choice([0, 1, 1])
    else:
        lo = 1 + int(d * 2)
        hi = 2 + int(d * 2.5)
        knives = rng.randint(lo, hi)
    if boss:
        knives += 1
    knives = min(knives, 5)
    knife_angles = spaced_angles(rng, knives, [], 360 / (knives + 2) if knives else 0)
    # Apples: the first-clear layout carries the most, since each apple is a money piece there.
    if index == 0:
        apples, apple_p = 3, 1.0
    else:
        apples, apple_p = rng.choice([1, 2, 2, 3]), round(rng.uniform(0.4, 0.8), 2)
    apple_angles = spaced_angles(rng, apples, knife_angles, 28)
    taken = knife_angles + apple_angles
    entry = {
        "applePosibility": apple_p,
        "AppleAngles": apple_angles,
        "KnifeAngles": knife_angles,
        "bombPosibility": 0.0, "BombAngles": [],
        "shakeKnifePosibility": 0.0, "ShakeKnifeAngles": [],
        "freezePosibility": 0.0, "FreezeAngles": [],
        "hpPosibility": 0.0, "HPAngle": [],
    }
    if stage >= 3:
        # Items come in slowly: a bomb or a freeze first, the rarer shake and extra life later.
        kinds = []
        if rng.random() < 0.35 + 0.2 * d:
            kinds.append(("BombAngles", "bombPosibility", rng.choice([1, 1, 2]) if d > 0.4 else 1))
        if rng.random() < 0.3:
            kinds.append(("FreezeAngles", "freezePosibility", 1))
        if stage >= 8 and rng.random() < 0.15:
            kinds.append(("ShakeKnifeAngles", "shakeKnifePosibility", 1))
        if stage >= 6 and rng.random() < 0.2:
            kinds.append(("HPAngle", "hpPosibility", 1))
        for angles_key, p_key, count in kinds:
            angles = spaced_angles(rng, count, taken, 30)
            if not angles:
                continue
            taken = taken + angles
            entry[angles_key] = angles
            entry[p_key] = round(rng.uniform(0.3, 0.6), 2)
    # A group without angles places nothing whatever its chance; leave it out of the file.
    for angles_key, p_key in GROUPS:
        if not entry[angles_key]:
            del entry[angles_key]
            del entry[p_key]
    return entry


def knife_count(stage):
    d = difficulty(stage)
    n = 5 + int(round(d * 4))
    if stage % 5 == 0:
        n += 1
    return min(n, 10)


def template(i):
    stage = i + 1 if i < 50 else 51 + (i - 50)
    rng = random.Random(1000 + i)
    return {
        "name": "Wood%02d" % (i + 1),
        "totalKnife": knife_count(stage),
        "woodSprite": "wood/wood_0",
        "radius": WOOD_RADIUS,
        "isBoss": False,
        "RandomRotation": rotation(stage, rng),
        "RandomLevels": [layout(stage, k, rng) for k in range(LAYOUTS)],
    }


def boss(i):
    name, sprite = BOSSES[i]
    # A boss plays the turning and layouts of the stage's own entry; its own lists only show if
    # that entry is missing.
    rng = random.Random(5000 + i)
    return {
        "name": name,
        "totalKnife": 7,
        "woodSprite": sprite,
        "radius": BOSS_RADIUS,
        "isBoss": True,
        "woodHitSfx": "sound/boss_hit",
        "RandomRotation": rotation(25, rng),
        "RandomLevels": [layout(25, 1, rng)],
    }


def build():
    return {
        "circleTemplates": [template(i) for i in range(NORMAL_COUNT)],
        "newBossTemplates": [boss(i) for i in range(len(BOSSES))],
    }


def dump(v, indent=0):
    """JSON with one key a line, but flat records and lists of numbers (and curve samples) on one line."""
    pad = " " * indent
    if isinstance(v, dict) and all(not isinstance(x, dict) and (not isinstance(x, list) or
                                                               all(not isinstance(y, (dict, list)) for y in x))
                                   for x in v.values()):
        return "{" + ", ".join('"%s": %s' % (k, json.dumps(x, separators=(",", ":"))) for k, x in v.items()) + "}"
    if isinstance(v, dict):
        items = ['%s "%s": %s' % (pad, k, dump(x, indent + 1)) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        flat = all(not isinstance(x, (dict, list)) for x in v) or all(
            isinstance(x, list) and all(not isinstance(y, (dict, list)) for y in x) for x in v)
        if flat:
            return json.dumps(v, separators=(",", ":"))
        return "[\n" + ",\n".join(pad + " " + dump(x, indent + 1) for x in v) + "\n" + pad + "]"
    return json.dumps(v)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed file instead of writing")
    ap.add_argument("--out", default=OUT)
    args = ap.parse_args()
    text = dump(build()) + "\n"
    if args.check:
        try:
            with open(args.out) as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            print("levelgen: %s is out of date; run tools/levelgen/levelgen.py" % args.out, file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    print("levelgen: wrote %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
