#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the tree's layering against the build's own link graph.

    scripts/layering.py [SOURCE]

Configures SOURCE (default: this checkout) into a scratch folder, reads
CMake's code model (the libraries, their sources and include folders) and
its graph of direct link dependencies, then fails (exit 1, one line a fault)
on:
  - a cycle among the project's libraries;
  - an include of a header owned by a library the including library does
    not link, directly or through others (an upward or sideways include);
  - an include of another folder's internal header (*_internal.h);
  - a file under src/ that includes one under tools/;
  - a bundled tool (lha, jstxt) that links curses or a conversion engine;
  - a conversion engine's library linked by anything but a module (a
    library loaded at run time) of the input room: the program maps none
    of them when it starts;
  - SQLite linked by anything: the sys room loads it when a title index
    is first opened, so a start maps none of it;
  - a module that includes a header of the project other than the
    boundary its room lends it: a header of the room's folder that has no
    .cpp of its own (a module links none of the project's libraries).
A header belongs to the library that compiles the .cpp of its name, else to
the libraries of its folder (any of them may be linked to use it). A
module's room is the library of the folder above the module's own.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
BUNDLED_TOOLS = ("lha", "jstxt")
FORBIDDEN_IN_TOOLS = re.compile(r"ncurses|tinfo|anthy|kkc|mozc", re.I)
ENGINE_LIBRARY = re.compile(r"anthy|kkc", re.I)
SQLITE_LIBRARY = re.compile(r"sqlite", re.I)
INPUT_ROOM = "src/platform/input"


def configure(source, scratch):
    """Configures source into scratch; returns (code model reply folder, dot file)."""
    query = os.path.join(scratch, ".cmake", "api", "v1", "query")
    os.makedirs(query)
    open(os.path.join(query, "codemodel-v2"), "w").close()
    dot = os.path.join(scratch, "links.dot")
    subprocess.run(["cmake", "-S", source, "-B", scratch, "--graphviz=" + dot,
                    "-DZAMORAX_TESTS=OFF", "-DZAMORAX_BENCH=OFF", "-DZAMORAX_MAN=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(scratch, ".cmake", "api", "v1", "reply"), dot


def read_targets(reply, source):
    """name -> {"module": loaded at run time, "sources": [paths relative to
    source], "includes": [abs dirs], "link": [fragments]}."""
    index = json.load(open(os.path.join(reply, sorted(f for f in os.listdir(reply)
                                                       if f.startswith("codemodel-v2-"))[0])))
    targets = {}
    for entry in index["configurations"][0]["targets"]:
        t = json.load(open(os.path.join(reply, entry["jsonFile"])))
        if t["type"] not in ("STATIC_LIBRARY", "EXECUTABLE", "MODULE_LIBRARY"):
            continue
        includes = []
        for group in t.get("compileGroups", []):
            includes += [i["path"] for i in group.get("includes", [])]
        targets[t["name"]] = {
            "module": t["type"] == "MODULE_LIBRARY",
            "sources": [s["path"] for s in t.get("sources", []) if not os.path.isabs(s["path"])],
            "includes": includes,
            "link": [f["fragment"] for f in t.get("link", {}).get("commandFragments", [])],
        }
    return targets


def read_links(dot, names):
    """Direct link dependencies among the project's targets (from CMake's graph)."""
    label = {}
    edges = {n: set() for n in names}
    for line in open(dot, encoding="utf-8"):
        m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
        if m:
            label[m.group(1)] = m.group(2).replace("\\n", "")
            continue
        m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
        if m:
            a, b = label.get(m.group(1)), label.get(m.group(2))
            if a in edges and b in edges:
                edges[a].add(b)
    return edges


def find_cycle(edges):
    """One cycle as a list of names, or None."""
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges[n]):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(edges):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def closure(edges, start):
    seen, todo = set(), [start]
    while todo:
        for m in edges[todo.pop()]:
            if m not in seen:
                seen.add(m)
                todo.append(m)
    return seen


def owners_of_headers(targets):
    """header path (relative) -> set of owning targets; folder -> set of targets."""
    by_stem, by_folder = {}, {}
    for name, t in targets.items():
        for s in t["sources"]:
            stem, ext = os.path.splitext(s)
            if ext == ".cpp":
                by_stem[stem + ".h"] = {name}
            by_folder.setdefault(os.path.dirname(s), set()).add(name)
    return by_stem, by_folder


def resolve(source, including, name, include_dirs):
    """The included file, relative to source; None for one outside the tree."""
    for base in [os.path.dirname(os.path.join(source, including))] + include_dirs:
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            rel = os.path.relpath(path, source)
            return None if rel.startswith("..") else rel
    return None


def check(source):
    faults = []
    with tempfile.TemporaryDirectory(prefix="zam-layering-") as scratch:
        reply, dot = configure(source, scratch)
        targets = read_targets(reply, source)
        edges = read_links(dot, targets)
    cycle = find_cycle(edges)
    if cycle:
        faults.append("link cycle: " + " -> ".join(cycle))
    by_stem, by_folder = owners_of_headers(targets)

    def owners(header):
        return by_stem.get(header) or by_folder.get(os.path.dirname(header), set())

    def rooms_of(users):
        """The libraries that load these modules: those of the folder above each's own."""
        return {room for u in users if targets[u]["module"] for s in targets[u]["sources"]
                for room in by_folder.get(os.path.dirname(os.path.dirname(s)), set())}

    # Every file a target compiles, and every header of its folders, checked
    # as that target's (a header with a .cpp of its own as that one's).
    files = {}
    for name, t in targets.items():
        for s in t["sources"]:
            files.setdefault(s, set()).add(name)
            folder = os.path.join(source, os.path.dirname(s))
            for h in os.listdir(folder):
                if h.endswith(".h"):
                    rel = os.path.join(os.path.dirname(s), h)
                    files.setdefault(rel, set()).update(owners(rel) & {name} or {name})
    for rel, users in sorted(files.items()):
        if rel.endswith(".h") and rel in by_stem:
            users = by_stem[rel]
        text = open(os.path.join(source, rel), encoding="utf-8", errors="replace").read()
        for name in INCLUDE.findall(text):
            dirs = sorted({d for u in users for d in targets[u]["includes"]})
            inc = resolve(source, rel, name, dirs)
            if inc is None:
                continue
            where = f"{rel}: #include \"{name}\""
            if rel.startswith("src/") and inc.startswith("tools/"):
                faults.append(f"{where}: src/ includes tools/")
            if inc.endswith("_internal.h") and os.path.dirname(inc) != os.path.dirname(rel):
                faults.append(f"{where}: another folder's internal header")
            own = owners(inc)
            if not own:
                continue
            if any(targets[u]["module"] for u in users):
                if not (own & rooms_of(users) and inc not in by_stem):
                    faults.append(f"{where}: a module includes what its room does not lend it")
                continue
            blocked = sorted(u for u in users if u not in own and not own & closure(edges, u))
            # A header of no .cpp of its own serves whichever library of its
            # folder uses it: one that may include it is enough.
            if blocked and (not rel.endswith(".h") or rel in by_stem or len(blocked) == len(users)):
                faults.append(f"{where}: {', '.join(blocked)} does not link {' or '.join(sorted(own))}")
    for tool in BUNDLED_TOOLS:
        for fragment in targets.get(tool, {}).get("link", []):
            if FORBIDDEN_IN_TOOLS.search(fragment):
                faults.append(f"{tool} links {fragment}")
    for name, t in sorted(targets.items()):
        in_room = t["module"] and all(s.startswith(INPUT_ROOM + "/") for s in t["sources"])
        for fragment in t["link"]:
            if ENGINE_LIBRARY.search(fragment) and not in_room and name not in BUNDLED_TOOLS:
                faults.append(f"{name} links {fragment}: a conversion engine is linked only by a module "
                              "of the input room")
            if SQLITE_LIBRARY.search(fragment):
                faults.append(f"{name} links {fragment}: SQLite is loaded at first use, never linked")
    return faults


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), ".."))
    faults = check(source)
    for f in faults:
        print(f)
    if faults:
        print(f"layering: {len(faults)} faults", file=sys.stderr)
        return 1
    print("layering: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
