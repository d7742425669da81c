#!/usr/bin/env python3
"""Writes the game's level data: data/levels/levels.json.

55 normal target templates (entry i plays stage i + 1; past stage 50 the normal stages cycle
through entries 50-53 and the boss stages use entry 54) and 5 boss looks. Each normal template
has a knife count, turning legs (time, angle, a sampled easing curve) and 19 layouts (what already
sits on the target: knives, apples, items), laid out as the reward types expect:
0 first-clear, 1-6 and 13-18 ordinary, 7-9 near the cap, 10-12 capped.

The difficulty rises along the stages, and aiming matters from the second one. Each ten stages
bring one new element of turning or layout:

    stage  1      a slow, steady turn on bare wood
    stage  2      knives already in the wood: a blind throw can hit one
    stage  3      changes of direction
    stages 4-10   the two mixed, a little faster each stage
    stage  11     stops: the target holds still for a moment
    stage  21     speed-ups: a short, fast sweep
    stage  31     wobbles: quick swings back and forth
    stage  41     knife walls: a tight row of stuck knives to throw around
    stages 51-55  everything (the stages past 50 cycle through these)

The newest element is in every stage of its ten; older ones keep turning up by chance. The knife
count grows from 5 to 9, and a boss stage (every fifth) has one knife more to throw than its
neighbours. Every template and layout must stay winnable: `levelcheck` lets the bot
play each one, and `levelcheck --curve` measures the bot's times and a blind tapper's losses
(tools/levelcheck/curve.py draws them; docs/difficulty.png is the picture).
Run it again after changing a rule; the output is deterministic.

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


# The stage each element first appears on.
DIRECTION_CHANGES = 3
STOPS = 11
SPEED_UPS = 21
WOBBLES = 31
KNIFE_WALLS = 41


def difficulty(stage):
    """0 at stage 1, 1 from stage 50 on."""
    return min(1.0, (stage - 1) / 49.0)


def newest(stage, start):
    """True in the ten stages an element is new in (and in the stages past 50, which use all)."""
    return start <= stage < start + 10 or stage > 50


def rotation(stage, rng):
    d = difficulty(stage)
    base = 100 + 70 * d  # degrees per second of a plain leg
    sign = -1 if stage % 2 else 1
    if stage < DIRECTION_CHANGES:
        # One way round, steadily: the first stage to learn the throw, the second to learn the
        # knives already in the wood.
        speed = 90 if stage == 1 else 100
        return [leg(360 / speed, sign * 360)]
    if stage < 6:
        # Gentle changes of direction: a long sweep one way, a shorter one back.
        return [leg(2.0, sign * base * 1.2 * 2.0, "inout"), leg(1.0, -sign * base * 1.0, "inout")]
    legs = []
    n = 3 + min(3, int(d * 4))
    direction = sign
    specials = []
    # The newest element shows in every stage of its ten; the older ones by chance.
    for start, name in ((STOPS, "stop"), (SPEED_UPS, "speedup"), (WOBBLES, "wobble")):
        if stage >= start and (newest(stage, start) or rng.random() < 0.45):
            specials.append(name)
    slots = rng.sample(range(n), min(n, len(specials)))
    for k in range(n):
        # Changes of direction: often while they are new, then a little more as stages go on.
        if k > 0 and rng.random() < (0.55 if stage < DIRECTION_CHANGES + 10 else 0.3 + 0.3 * d):
            direction = -direction
        special = specials[slots.index(k)] if k in slots else None
        if special == "stop":
            legs.append(leg(rng.uniform(0.3, 0.6), 0))
        elif special == "wobble":
            # A quick swing back and forth before the leg goes on.
            w = rng.uniform(30, 50)
            t = rng.uniform(0.28, 0.4)
            legs.append(leg(t, -direction * w, "inout"))
            legs.append(leg(t, direction * w, "inout"))
        t = rng.uniform(1.2, 2.0) * (1.1 - 0.3 * d)
        speed = base * rng.uniform(0.9, 1.1)
        if special == "speedup":
            speed *= 1.5 + 0.3 * d
            t *= 0.65
            kind = "inoutstrong"
        else:
            kind = rng.choice(["linear", "inout", "in", "out"] if d > 0.25 else ["linear", "inout"])
        legs.append(leg(t, direction * speed * t, kind))
    # Make sure the turning really changes direction somewhere (stops do not count).
    moving = [l for l in legs if l["z"] != 0]
    if all(l["z"] * moving[0]["z"] > 0 for l in moving):
        moving[-1]["z"] = -moving[-1]["z"]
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
    # Knives already stuck in the target: none on the first stage, at least one from the second.
    if stage == 1:
        knives = 0
    elif stage == 2:
        knives = 3
    elif stage <= 10:
        knives = 4
    else:
        knives = 4 + (1 if rng.random() < d else 0)
    wall = []
    if stage >= KNIFE_WALLS and (newest(stage, KNIFE_WALLS) or rng.random() < 0.5):
        # A wall: three knives so close that no knife passes between them. It takes the place
        # of two of the single knives, which keep clear of it.
        start = rng.uniform(0, 360)
        wall = [round((start + 11 * k) % 360, 1) for k in range(3)]
        knives = max(0, knives - 2)
    knife_angles = wall + spaced_angles(rng, knives, wall, 360 / (knives + 2) if knives else 0)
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
    if stage >= 4:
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
