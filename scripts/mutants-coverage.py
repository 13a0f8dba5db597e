#!/usr/bin/python3
# Which lines of the program each test runs, for scripts/mutants.sh
# --generate. The build given was made with gcc's --coverage; every test of
# the Linux suite runs alone, its counters reset before it, and afterwards
# gcov tells which lines of src/ ran. The processes a test starts (the
# program itself, as root or as another user) write into the same counters:
# they lie beside the objects of the build, named by absolute path, so a copy
# of the program elsewhere finds them too. Before each test every counter
# file is made empty (gcov starts an empty one afresh) and writable by every
# user, so that a program run as another user adds to them too.
# A process that is killed writes nothing at its end: with --preload
# (scripts/mutants-coverage-dump.c) every program of the build writes its
# counters every tenth of a second as well, so only what a program ran in
# its last moment before a kill can be missing from the map.
#
#   mutants-coverage.py key --repo DIR
#       prints the key of the sources: the commit and a hash of the files
#   mutants-coverage.py map --repo DIR --build DIR --key KEY --out MAP.json [--exclude REGEX]
#                           [--preload DUMP.so]
#       makes the map (a stopped one goes on from MAP.json.partial)
#   mutants-coverage.py tests --map MAP.json PATCH
#       prints the tests that run a line the fault changes, cheapest first,
#       one a line: NAME SECONDS TARGET... (nothing: no test reaches it)
#   mutants-coverage.py estimate --map MAP.json PATCH...
#       prints how many of the faults a test reaches and what a run costs
#
# The map: {"key": KEY, "tests": {NAME: {"seconds": S, "passed": BOOL,
# "targets": [...], "lines": {"src/app/Widget.cpp": [LINE, ...]}}}}. The key
# names the sources it was made from; a map under another key is stale.
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time


# The faults and their notes are not among them.
MAPPED = ["src", "tests", "cmake", "CMakeLists.txt", "translations", ":(exclude)tests/mutants",
          ":(exclude)tests/MUTANTS.md"]


def log(text):
    print("coverage: " + text, file=sys.stderr, flush=True)


def counters(build):
    for root, _dirs, files in os.walk(build):
        for f in files:
            if f.endswith(".gcda"):
                yield os.path.join(root, f)


def reset_counters(build):
    for root, _dirs, files in os.walk(build):
        for f in files:
            if f.endswith(".gcno"):
                path = os.path.join(root, f[:-5] + ".gcda")
                open(path, "wb").close()
                os.chmod(path, 0o666)


def lines_run(build, repo, code=None):
    """{"src/...": sorted lines with a count} from the counters now on disk;
    adds to `code` every line gcov knows of, run or not."""
    src = os.path.join(repo, "src") + os.sep
    files = [f for f in counters(build) if "/src/" in f and os.path.getsize(f) > 0]
    ran = {}
    # gcov takes many files at once; its JSON goes to stdout, one document
    # per line, each naming the sources of one object.
    for i in range(0, len(files), 40):
        done = subprocess.run(["gcov", "--json-format", "--stdout"] + files[i:i + 40], cwd=build,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for text in done.stdout.splitlines():
            text = text.strip()
            if not text.startswith(b"{"):
                continue
            doc = json.loads(text)
            cwd = doc.get("current_working_directory", build)
            for f in doc.get("files", []):
                path = os.path.normpath(os.path.join(cwd, f["file"]))
                if not path.startswith(src):
                    continue
                rel = os.path.relpath(path, repo)
                seen = ran.setdefault(rel, set())
                seen.update(line["line_number"] for line in f.get("lines", []) if line.get("count", 0) > 0)
                if code is not None:
                    code.setdefault(rel, set()).update(line["line_number"] for line in f.get("lines", []))
    return {rel: sorted(lines) for rel, lines in ran.items() if lines}


def targets_of(test, build):
    """The programs of the build a test runs (what must be built for it)."""
    out = []
    for word in test["command"]:
        if word.startswith(build + os.sep) and os.path.isfile(word) and os.access(word, os.X_OK):
            out.append(os.path.basename(word))
    return out


def source_key(repo):
    """The last commit that changed what the map depends on (the program,
    its tests, their build), and a hash of those files as they are now."""
    commit = subprocess.run(["git", "log", "-1", "--format=%h", "--abbrev=12", "--"] + MAPPED, cwd=repo,
                            stdout=subprocess.PIPE, check=True).stdout.decode().strip()
    names = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--"] + MAPPED,
                           cwd=repo, stdout=subprocess.PIPE, check=True).stdout.split(b"\0")
    digest = hashlib.sha256()
    for name in sorted(n for n in names if n):
        path = os.path.join(repo, name.decode())
        if os.path.isfile(path):
            digest.update(name + b"\0")
            with open(path, "rb") as f:
                digest.update(hashlib.sha256(f.read()).digest())
    return commit + "-" + digest.hexdigest()[:16]


def fault_lines(patch):
    """The file and the lines of the unchanged source a fault patch changes."""
    rel, lines, old = None, set(), 0
    with open(patch) as f:
        for text in f:
            if text.startswith("--- a/"):
                rel = text[6:].strip()
            elif text.startswith("@@"):
                old = int(re.match(r"@@ -(\d+)", text).group(1))
            elif rel and old:
                if text.startswith("-"):
                    lines.add(old)
                    old += 1
                elif text.startswith(" "):
                    old += 1
    return rel, lines


def fault_id_lines(fault_id):
    """The file and line of a fault's id, folder/File.cpp:LINE:kind."""
    name, line = fault_id.split(":")[:2]
    return "src/" + name, {int(line)}


def covering(tests, patch, code):
    rel, lines = fault_lines(patch) if os.path.exists(patch) else fault_id_lines(patch)
    known = code.get(rel, [])
    if lines and known and not lines.intersection(known):
        # A line gcov does not count (the second line of a condition, say):
        # the statement it belongs to starts at the nearest counted one above.
        above = [n for n in known if n < min(lines)]
        if above:
            lines = {max(above)}
    found = []
    for name, test in tests.items():
        ran = test["lines"].get(rel)
        # A test that failed here (the build is slow and unoptimised) still
        # ran what it ran.
        if ran and lines.intersection(ran):
            found.append((test["seconds"], name, test["targets"]))
    return sorted(found)


def load_map(path):
    """The tests, and the lines gcov counts in each file."""
    with open(path) as f:
        whole = json.load(f)
    return whole["tests"], whole.get("code", {})


def estimate(tests, code, faults, what):
    suite = sum(t["seconds"] for t in tests.values())
    reached = [covering(tests, fault, code) for fault in faults]
    reached = [c for c in reached if c]
    first = sum(c[0][0] for c in reached) / max(len(reached), 1)
    every = sum(sum(t[0] for t in c) for c in reached) / max(len(reached), 1)
    print("%s: %d of %d faults are reached by a test; %d are not (survivors at once)."
          % (what, len(reached), len(faults), len(faults) - len(reached)))
    print("A reached fault: its build, then its tests, cheapest first: %.0f s for the first, %.0f s for all"
          " of them on average; a fault they all let through runs the rest of the suite, up to %.0f s."
          % (first, every, suite))
    build = 90
    low = len(reached) * (build + first) / 3600
    high = len(reached) * (build + every) / 3600
    print("Estimate: %.1f to %.1f hours with a %d s build per fault, plus %.1f minutes for each survivor"
          " among them." % (low, high, build, suite / 60))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "key":
        p = argparse.ArgumentParser()
        p.add_argument("--repo", required=True)
        a = p.parse_args(sys.argv[2:])
        print(source_key(a.repo))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "tests":
        p = argparse.ArgumentParser()
        p.add_argument("--map", required=True)
        p.add_argument("patch")
        a = p.parse_args(sys.argv[2:])
        tests, code = load_map(a.map)
        for seconds, name, targets in covering(tests, a.patch, code):
            print(" ".join([name, "%.0f" % seconds] + targets))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "estimate":
        p = argparse.ArgumentParser()
        p.add_argument("--map", required=True)
        p.add_argument("--all", help="every fault's id, one a line (first column)")
        p.add_argument("patches", nargs="+")
        a = p.parse_args(sys.argv[2:])
        tests, code = load_map(a.map)
        if a.all:
            # The whole set, by the line of each id.
            with open(a.all) as f:
                ids = [line.split("\t")[0] for line in f if line.strip()]
            estimate(tests, code, ids, "The whole set")
        estimate(tests, code, a.patches, "This run")
        return
    if len(sys.argv) > 1 and sys.argv[1] == "map":
        del sys.argv[1]
    p = argparse.ArgumentParser()
    p.add_argument("--repo", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--exclude", default="")
    p.add_argument("--preload", help="loaded into every process: writes the counters as it goes")
    a = p.parse_args()
    env = dict(os.environ)
    if a.preload:
        env["LD_PRELOAD"] = os.path.realpath(a.preload)
    build = os.path.realpath(a.build)
    repo = os.path.realpath(a.repo)
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, stdout=subprocess.PIPE, check=True)
    tests = json.loads(listing.stdout)["tests"]
    if a.exclude:
        tests = [t for t in tests if not re.search(a.exclude, t["name"])]
    partial = a.out + ".partial"
    result = {"key": a.key, "tests": {}, "code": {}}
    if os.path.exists(partial):
        with open(partial) as f:
            kept = json.load(f)
        if kept.get("key") == a.key:
            result = kept
            result.setdefault("code", {})
    for n, test in enumerate(tests, 1):
        name = test["name"]
        if name in result["tests"]:
            continue
        reset_counters(build)
        started = time.monotonic()
        done = subprocess.run(["ctest", "-R", "^%s$" % re.escape(name), "--output-on-failure"], cwd=build,
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        seconds = time.monotonic() - started
        code = {}
        lines = lines_run(build, repo, code)
        for rel, known in code.items():
            result["code"][rel] = sorted(set(result["code"].get(rel, [])).union(known))
        passed = done.returncode == 0
        log("%d/%d %s: %.0f s, %d lines%s" % (n, len(tests), name, seconds, sum(map(len, lines.values())),
                                               "" if passed else ", FAILED"))
        if not passed:
            with open(a.out + "." + name + ".log", "wb") as f:
                f.write(done.stdout)
        result["tests"][name] = {"seconds": round(seconds, 1), "passed": passed,
                                 "targets": targets_of(test, build), "lines": lines}
        # Kept after every test: a map stopped half-way goes on from there.
        with open(partial, "w") as f:
            json.dump(result, f)
    os.replace(partial, a.out)



if __name__ == "__main__":
    main()
