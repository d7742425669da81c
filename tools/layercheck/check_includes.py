#!/usr/bin/env python3
"""Holds the layer rule of the source tree: every quoted include may only reach a folder at the same
level or below, no two modules of one folder include each other, and the engine's third-party
libraries are included only inside engine/.

    check_includes.py [ROOT]      check the tree at ROOT (default: the project root); exit 1 on a finding
    check_includes.py --self-test plant wrong includes in a scratch tree and check that each is caught
    check_includes.py --libraries print one line per folder library the build makes: the folder, then
                                  the folders it links (the build reads this table; see CMakeLists.txt)

The layers, top to bottom (a folder may include its own files and any folder of a lower layer):
"""
import os
import re
import shutil
import sys
import tempfile

# Top to bottom. Folders on one line are one layer; within a layer a folder may use only the folders
# listed after it on that line (the game modules are ordered so that each uses only later ones).
LAYERS = [
    ["app"],
    ["scenes"],
    ["bundles", "promo", "home", "luckydraw", "core", "ads", "services", "rewards", "cashout"],
    ["shell"],
    ["util"],
    ["engine"],
]
# host/ stands in for what lives outside the program: it sees the engine only, and only the program
# (app/) creates it; the game reaches it through the engine's host bridge.
ONLY = {"host": {"engine"}, "engine": set(), "server": {"host", "engine"}}
# The reward server (server/) is a program of its own: it settles events with the service's code in
# host/, and nothing of the game sees it.
ONLY_FROM = {"host": {"app", "server"}}
# Checked folders that are not layers: they may include any layer, but no engine library directly.
FREE = ["tests", "bench", "tools"]
# Libraries only the engine may include (its own tests look beneath it too).
ENGINE_LIBS = re.compile(r"^\s*#\s*include\s*<(SDL[^>]*|box2d/[^>]*|sqlite3\.h|curl/[^>]*|openssl/[^>]*)>")
ENGINE_LIB_OK = ("engine/", "tests/engine/", "tools/assetgen/", "tools/promogen/")
# Files that break the rule on purpose: the probes the build tests expect not to compile.
SKIP = ("tools/layercheck/probes/",)
# Modules of one folder that include each other and are accepted as one unit. Any other pair is a
# finding: a call back up to the module that drives this one goes through a callback it registers.
ONE_UNIT = {
    # The engine instance owns its services, and they reach each other through it.
    "engine": {("Audio", "Engine"), ("Engine", "HostBridge"), ("Engine", "Input"), ("Engine", "Object"),
               ("Engine", "Physics"), ("Engine", "Prefs"), ("Engine", "Render"), ("Engine", "Routine"),
               ("Engine", "SceneManager"), ("Engine", "Settings"), ("Engine", "Tween"), ("Engine", "UI"),
               ("Input", "Render"), ("Input", "UI"), ("Object", "Routine"), ("Object", "Tween"),
               ("Render", "Sprite"), ("Render", "UI"),
               ("UI", "UIInternal"),  # the UI's internal header
               ("Engine", "World"), ("Engine", "SessionDigest"),
               ("Web", "WebShared")},  # a web request and the state it shares with its transport
    # The cash-reward client and its host bridge: the bridge starts the client once the host library
    # is up, and the client calls the bridge.
    "cashout": {("BrivoSDK", "CompanySDKInterfacesBrivo")},
    # The dialog stack: the controller owns the dialogs and their overlay, which report back to it.
    "shell": {("Dialog", "DialogController"), ("DialogController", "DialogOverlay")},
    # The lucky-draw scene's controller and the three games it drives, which report back to it; the
    # draw state and its controller; a scratch card and its scratch layer.
    "luckydraw": {("GGKPanel", "LuckyDrawMenu"), ("LuckyDrawMenu", "SlotMachine"), ("LuckyDrawMenu", "SpinWheel"),
                  ("LDData", "LuckyDrawCtrl"), ("GGKPanel", "ScratchMask")},
    # The game-scene controller and the target, knives and items it drives, which report back to it.
    "core": {("Circle", "GamePlayManager"), ("Circle", "Items"), ("Circle", "Knife"), ("EffectTable", "Items"),
             ("GameManager", "GamePlayManager"), ("GameManager", "Knife"), ("GamePlayManager", "Items"),
             ("GamePlayManager", "Knife")},
}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def ranks():
    """(layer index, position in layer) per folder."""
    out = {}
    for li, layer in enumerate(LAYERS):
        for pi, folder in enumerate(layer):
            out[folder] = (li, pi)
    return out


def allowed(src, dst, rank):
    if src == dst:
        return True
    if dst in ONLY_FROM and src in rank:
        return src in ONLY_FROM[dst]
    if src in ONLY:
        return dst in ONLY[src]
    if src not in rank or dst not in rank:
        return True
    (sl, sp), (dl, dp) = rank[src], rank[dst]
    return dl > sl or (dl == sl and dp > sp)


def files(root, top):
    for base, dirs, names in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for n in sorted(names):
            if n.endswith(SOURCE):
                yield os.path.join(base, n)


def target_of(root, path, inc):
    """Project-relative path of a quoted include, or None when it is not a project file."""
    here = os.path.normpath(os.path.join(os.path.dirname(path), inc))
    if os.path.exists(here):
        return os.path.relpath(here, root)
    if os.path.exists(os.path.join(root, inc)):
        return os.path.normpath(inc)
    return None


def check(root):
    rank = ranks()
    tops = [d for d in sorted(os.listdir(root)) if d in rank or d in ONLY or d in FREE]
    findings = []
    module_edges = {}  # (folder, module) -> set of modules of the same folder it includes
    for top in tops:
        for path in files(root, top):
            rel = os.path.relpath(path, root)
            if rel.startswith(SKIP):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for no, line in enumerate(f, 1):
                    if ENGINE_LIBS.match(line) and not rel.startswith(ENGINE_LIB_OK):
                        findings.append(f"{rel}:{no}: includes an engine library ({line.strip()}); use engine/")
                    m = QUOTED.match(line)
                    if not m:
                        continue
                    dst = target_of(root, path, m.group(1))
                    if dst is None:
                        continue
                    dtop = dst.split(os.sep)[0]
                    if (top in rank or top in ONLY) and not allowed(top, dtop, rank):
                        findings.append(f"{rel}:{no}: {top}/ may not include {dst} ({dtop}/ is not below {top}/)")
                    if (top in rank or top in ONLY) and dtop == top and os.path.dirname(dst) == os.path.dirname(rel):
                        a = os.path.splitext(os.path.basename(rel))[0]
                        b = os.path.splitext(os.path.basename(dst))[0]
                        if a != b:
                            module_edges.setdefault((os.path.dirname(rel), a), set()).add(b)
    findings += module_cycles(module_edges)
    return findings


def module_cycles(edges):
    """Pairs of modules (a header and its source) of one folder that include each other."""
    out = []
    for (folder, a), bs in sorted(edges.items()):
        for b in sorted(bs):
            if a < b and a in edges.get((folder, b), ()) and (a, b) not in ONE_UNIT.get(folder, ()):
                out.append(f"{folder}/: {a} and {b} include each other")
    return out


def self_test():
    """Each planted include must be reported, and the clean scratch tree must pass."""
    cases = [
        ("engine/Thing.cpp", '#include "core/Game.h"', "engine/ may not include core/Game.h"),
        ("host/Stand.cpp", '#include "services/Svc.h"', "host/ may not include services/Svc.h"),
        ("shell/Toast.cpp", '#include "home/Menu.h"', "shell/ may not include home/Menu.h"),
        ("services/Svc.cpp", '#include "core/Game.h"', "services/ may not include core/Game.h"),
        ("core/Game.cpp", '#include "scenes/Builder.h"', "core/ may not include scenes/Builder.h"),
        ("scenes/Builder.h", '#include "host/Stand.h"', "scenes/ may not include host/Stand.h"),
        ("core/Game.cpp", "#include <SDL.h>", "includes an engine library"),
        ("host/Stand.cpp", "#include <sqlite3.h>", "includes an engine library"),
        ("core/Other.h", '#include "core/Game.h"', "core/: Game and Other include each other"),
    ]
    clean = {
        "engine/Thing.h": "", "engine/Thing.cpp": '#include "engine/Thing.h"\n#include <SDL.h>\n',
        "host/Stand.cpp": '#include "engine/Thing.h"\n',
        "shell/Toast.cpp": '#include "engine/Thing.h"\n',
        "services/Svc.h": "", "services/Svc.cpp": '#include "shell/Toast.h"\n',
        "shell/Toast.h": "", "home/Menu.h": '#include "core/Game.h"\n',
        "core/Game.h": "", "core/Game.cpp": '#include "core/Other.h"\n#include "services/Svc.h"\n',
        "core/Other.h": "", "scenes/Builder.h": '#include "home/Menu.h"\n',
        "app/Main.cpp": '#include "scenes/Builder.h"\n#include "host/Stand.h"\n', "host/Stand.h": "",
    }
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        def write(tree):
            shutil.rmtree(tmp)
            os.makedirs(tmp)
            for rel, text in tree.items():
                os.makedirs(os.path.join(tmp, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(tmp, rel), "w") as f:
                    f.write(text)
        write(clean)
        got = check(tmp)
        if got:
            failures.append(f"the clean tree was refused: {got}")
        for rel, line, expect in cases:
            tree = dict(clean)
            tree[rel] = tree.get(rel, "") + line + "\n"
            write(tree)
            got = check(tmp)
            if not any(expect in g for g in got):
                failures.append(f"{line!r} in {rel} was not reported as {expect!r}; got {got}")
    for f in failures:
        print("self-test: " + f)
    print(f"self-test: {len(cases)} planted includes, {len(failures)} missed")
    return 1 if failures else 0


# Layers the build does not make a folder library of: the program is an executable, and the engine
# has a target of its own (with its third-party libraries private).
NOT_LIBRARIES = {"app", "engine"}


def libraries():
    """(folder, folders it links) per folder library, top to bottom: each links every folder below it
    in the table, so its compiler sees its own folder and those, and nothing above."""
    order = [f for layer in LAYERS for f in layer]
    rank = ranks()
    out = []
    for folder in order:
        if folder in NOT_LIBRARIES:
            continue
        out.append((folder, [d for d in order if d != folder and allowed(folder, d, rank)]))
    return out


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if argv[1:] == ["--libraries"]:
        for folder, below in libraries():
            print(" ".join([folder] + below))
        return 0
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    root = os.path.abspath(root)
    findings = check(root)
    for f in findings:
        print(f)
    print(f"layer check: {len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
