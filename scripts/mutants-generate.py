#!/usr/bin/python3
# Makes faults mechanically over the program's own code, for scripts/mutants.sh
# --generate. Each source file of the program's folders that the Linux build
# compiles is parsed by libclang with the flags of compile_commands.json, and
# every place where a kind of fault fits becomes one fault, written as a
# unified diff with a stable id (file:line:kind, ".N" when a line has several
# of one kind):
#
#   negate-if, negate-while   the condition becomes !(condition)
#   remove-call               a statement that is only a call becomes (void)0
#   remove-connect            the same, for a signal-slot connect
#   invert-return             a bool return gives the opposite
#   swap-and-or               && becomes || and || becomes &&
#   boundary                  < <= > >= move by one (< to <=, <= to <, ...)
#
# Left alone: the log's own calls (LOG_INFO, LOG_WARNING, LOG_ERROR, Log::write,
# qDebug/qInfo/qWarning/qCritical) and asserts, whose loss changes nothing a
# test could ask; code in headers and in macro expansions; an if or while whose
# condition declares a variable or has an init-statement (negating it would not
# compile); comparisons and && || of class types (overloaded operators, which
# may not have the other operator); an operator call used as a statement (an
# assignment or a stream write, not a call a user's path skips).
#
#   mutants-generate.py --build DIR [--seed N] [--sample K] [--list] [--out DIR]
#
# --list prints the counts by folder and kind. Otherwise the faults (all, or a
# sample of K drawn with the seed) are written into --out as ID.patch files
# with a header for scripts/mutants.sh, and their ids are printed in order.
import argparse
import collections
import difflib
import hashlib
import json
import os
import random
import re
import shlex
import sys

import clang.cindex as ci

FOLDERS = ("app", "keys", "store", "system", "hotkeys")
KINDS = ("negate-if", "negate-while", "remove-call", "remove-connect", "invert-return", "swap-and-or", "boundary")
LOG_CALLS = {"write", "qDebug", "qInfo", "qWarning", "qCritical", "Q_ASSERT", "Q_ASSERT_X", "assert",
             "LOG_INFO", "LOG_WARNING", "LOG_ERROR", "PELLORA_LOG_LINE"}
GENERATOR = open(__file__, "rb").read()
BOUNDARY = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
LOGIC = {"&&": "||", "||": "&&"}
# The tests most likely to catch a fault of each folder, run first; a fault
# they miss is run against the whole suite before it counts as a survivor.
FIRST_TESTS = {
    "app": "tst_widget tst_e2e tst_script_path_dialog tst_interpreter_prompt tst_language tst_window_placement",
    "keys": "tst_pushbutton tst_targettext tst_launcher_order tst_key_drop tst_key_display tst_widget",
    "store": "tst_ConfigStore tst_ConfigDocument tst_QtXMLHelper tst_StoredState tst_StoreKill tst_StoreProgram",
    "system": "tst_xdg_launch tst_desktop_entry tst_autostart tst_interpreterdiscovery tst_log tst_launcher_order",
    "hotkeys": "tst_globalshortcut tst_hotkeyrepeat tst_programhotkeys tst_hotkeybackendchoice tst_portalshortcut "
               "tst_globalshortcut_x11 tst_portalhotkeys tst_key_taken_x11",
}


def find_libclang():
    for d in sorted(os.listdir("/usr/lib"), reverse=True):
        if d.startswith("llvm-"):
            path = os.path.join("/usr/lib", d, "lib", "libclang.so")
            for name in (path, path + ".1"):
                if os.path.exists(name):
                    return name
    return None


def compile_args(entry):
    """The command of a compile_commands.json entry as libclang arguments."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = True
            continue
        if a == entry["file"] or a.startswith("-O") or a.startswith("-W"):
            continue
        out.append(a)
    # Ordinary comments become the declarations' comments: the role of a
    # function is the first line of the comment above its declaration.
    return out + ["-fparse-all-comments", "-Wno-everything"]


class Fault:
    def __init__(self, rel, line, kind, start, end, text, function, role, id=None):
        self.rel, self.line, self.kind = rel, line, kind
        self.start, self.end, self.text = start, end, text
        self.function, self.role = function, role
        self.id = id

    @property
    def folder(self):
        return self.rel.split("/")[1]


def unwrap(c):
    while c.kind == ci.CursorKind.UNEXPOSED_EXPR:
        kids = list(c.get_children())
        if len(kids) != 1:
            break
        c = kids[0]
    return c


def function_of(stack):
    """The innermost named function around a place, and its role."""
    lambdas = 0
    for c in reversed(stack):
        if c.kind == ci.CursorKind.LAMBDA_EXPR:
            lambdas += 1
        elif c.kind in (ci.CursorKind.CXX_METHOD, ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CONSTRUCTOR,
                        ci.CursorKind.DESTRUCTOR, ci.CursorKind.FUNCTION_TEMPLATE):
            parent = c.semantic_parent
            name = c.spelling
            if parent is not None and parent.kind in (ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL):
                name = parent.spelling + "::" + name
            if lambdas:
                name = "lambda in " + name
            return name, role_of(c)
    return "(file scope)", ""


def role_of(fn):
    for c in (fn.canonical, fn):
        comment = c.raw_comment
        if comment:
            lines = [re.sub(r"^\s*(//+|/\*+|\*+/?)\s?", "", l).strip() for l in comment.splitlines()]
            # A section rule ("---- tray icon ----") is no role.
            lines = [re.sub(r"[-=]{3,}", "", l).strip() for l in lines]
            text = " ".join(l for l in lines if l)
            return text[:160]
    return ""


class Walker:
    def __init__(self, path, rel, source):
        self.path, self.rel, self.source = path, rel, source
        self.faults = []

    def in_file(self, c):
        s, e = c.extent.start, c.extent.end
        return (s.file is not None and s.file.name == self.path and e.file is not None
                and e.file.name == self.path and e.offset > s.offset)

    def spelled_here(self, c):
        """True when the cursor's text is its own, not a macro's expansion."""
        if not self.in_file(c):
            return False
        tokens = list(c.get_tokens())
        return bool(tokens) and tokens[0].extent.start.offset == c.extent.start.offset

    def add(self, kind, c_or_range, text, stack):
        if isinstance(c_or_range, tuple):
            start, end, line = c_or_range
        else:
            start, end, line = c_or_range.extent.start.offset, c_or_range.extent.end.offset, c_or_range.extent.start.line
        function, role = function_of(stack)
        self.faults.append(Fault(self.rel, line, kind, start, end, text, function, role))

    def text(self, c):
        return self.source[c.extent.start.offset:c.extent.end.offset].decode()

    def walk(self, c, stack):
        stack.append(c)
        try:
            self.visit(c, stack)
            for k in c.get_children():
                if k.location.file is None or k.location.file.name == self.path:
                    self.walk(k, stack)
        finally:
            stack.pop()

    def statements(self, c):
        """The statements a statement holds directly."""
        kids = list(c.get_children())
        if c.kind == ci.CursorKind.COMPOUND_STMT:
            return kids
        if c.kind == ci.CursorKind.IF_STMT:
            return kids[1:]
        if c.kind in (ci.CursorKind.WHILE_STMT, ci.CursorKind.FOR_STMT, ci.CursorKind.CXX_FOR_RANGE_STMT,
                      ci.CursorKind.DO_STMT, ci.CursorKind.CASE_STMT, ci.CursorKind.DEFAULT_STMT):
            return kids[-1:] if c.kind != ci.CursorKind.DO_STMT else kids[:1]
        return []

    def visit(self, c, stack):
        kind = c.kind
        if not self.in_file(c):
            return
        if kind in (ci.CursorKind.IF_STMT, ci.CursorKind.WHILE_STMT):
            self.condition(c, stack)
        if kind == ci.CursorKind.RETURN_STMT:
            self.ret(c, stack)
        if kind == ci.CursorKind.BINARY_OPERATOR:
            self.binary(c, stack)
        for s in self.statements(c):
            if s.kind.is_expression():
                self.call_statement(s, stack)

    def condition(self, c, stack):
        kids = list(c.get_children())
        if not kids or not kids[0].kind.is_expression() or not self.spelled_here(kids[0]):
            return  # an init-statement or a declared variable
        cond = kids[0]
        # The condition must be all that stands between the parentheses.
        src = self.source
        before = src[:cond.extent.start.offset].rstrip()
        after = src[cond.extent.end.offset:].lstrip()
        if not before.endswith(b"(") or not after.startswith(b")"):
            return
        kind = "negate-if" if c.kind == ci.CursorKind.IF_STMT else "negate-while"
        self.add(kind, cond, "!(" + self.text(cond) + ")", stack)

    def ret(self, c, stack):
        kids = list(c.get_children())
        if len(kids) != 1:
            return
        value = kids[0]
        if value.type.get_canonical().kind != ci.TypeKind.BOOL or not self.spelled_here(value):
            return
        text = self.text(value)
        swapped = {"true": "false", "false": "true"}.get(text)
        self.add("invert-return", value, swapped or "!(" + text + ")", stack)

    def binary(self, c, stack):
        kids = list(c.get_children())
        if len(kids) != 2 or not self.spelled_here(c):
            return
        lhs, rhs = kids
        for t in c.get_tokens():
            o = t.extent.start.offset
            if o >= lhs.extent.end.offset and t.extent.end.offset <= rhs.extent.start.offset:
                op = t.spelling
                if op in BOUNDARY:
                    self.add("boundary", (o, t.extent.end.offset, t.extent.start.line), BOUNDARY[op], stack)
                elif op in LOGIC:
                    self.add("swap-and-or", (o, t.extent.end.offset, t.extent.start.line), LOGIC[op], stack)
                return

    def call_statement(self, s, stack):
        call = unwrap(s)
        if call.kind != ci.CursorKind.CALL_EXPR or not self.in_file(s):
            return
        name = call.spelling
        tokens = [t.spelling for t in s.get_tokens()]
        if not tokens or tokens[0] in LOG_CALLS or name in LOG_CALLS and tokens[0] in ("Log", "::"):
            return
        if tokens[0] in ("Q_ASSERT", "Q_ASSERT_X", "assert") or name.startswith("operator"):
            return
        if s.extent.start.offset != call.extent.start.offset and tokens[0] != "emit":
            # A call wrapped in something of its own (a cast to void, say).
            if not self.spelled_here(s):
                return
        if not self.spelled_here(s) and tokens[0] != "emit":
            return
        kind = "remove-connect" if name == "connect" else "remove-call"
        self.add(kind, s, "(void)0", stack)


def parse(entry, repo, cache):
    path = os.path.realpath(entry["file"])
    rel = os.path.relpath(path, repo)
    source = open(path, "rb").read()
    # Parsing with Qt's headers is slow: the faults of a file are kept for as
    # long as neither its text nor its flags change.
    key = hashlib.sha1(source + json.dumps(compile_args(entry)).encode() + GENERATOR).hexdigest()
    if key in cache:
        faults = [Fault(**d) for d in cache[key]]
        for f, d in zip(faults, cache[key]):
            f.id = d["id"]
        return source, faults, key
    index = ci.Index.create()
    tu = index.parse(path, args=compile_args(entry))
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        for d in errors[:5]:
            print("mutants-generate: %s: %s" % (rel, d), file=sys.stderr)
        sys.exit(2)
    w = Walker(path, rel, source)
    w.walk(tu.cursor, [])
    # One fault for each place (a statement seen from two parents once).
    seen, faults = set(), []
    for f in sorted(w.faults, key=lambda f: (f.start, f.kind)):
        place = (f.kind, f.start, f.end)
        if place not in seen:
            seen.add(place)
            faults.append(f)
    per_line = collections.Counter()
    for f in faults:
        per_line[(f.line, f.kind)] += 1
        n = per_line[(f.line, f.kind)]
        f.id = "%s:%d:%s%s" % (rel[len("src/"):], f.line, f.kind, "" if n == 1 else ".%d" % n)
    return source, faults, key


def diff(rel, source, fault):
    new = source[:fault.start] + fault.text.encode() + source[fault.end:]
    a = source.decode().splitlines(keepends=True)
    b = new.decode().splitlines(keepends=True)
    return "".join(difflib.unified_diff(a, b, "a/" + rel, "b/" + rel, n=3))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True, help="a build folder configured with CMAKE_EXPORT_COMPILE_COMMANDS")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--sample", type=int, default=0)
    p.add_argument("--list", action="store_true")
    p.add_argument("--out")
    p.add_argument("--only", help="a regular expression the ids must match")
    a = p.parse_args()
    library = find_libclang()
    if library:
        ci.Config.set_library_file(library)
    repo = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    commands = os.path.join(a.build, "compile_commands.json")
    if not os.path.exists(commands):
        sys.exit("mutants-generate: no %s (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" % commands)
    entries, files = [], set()
    for e in json.load(open(commands)):
        path = os.path.realpath(e["file"])
        rel = os.path.relpath(path, repo)
        parts = rel.split("/")
        if len(parts) == 3 and parts[0] == "src" and parts[1] in FOLDERS and rel not in files:
            files.add(rel)
            entries.append(e)
    entries.sort(key=lambda e: os.path.realpath(e["file"]))
    cache_file = os.path.join(a.build, "mutants-generate.cache.json")
    try:
        cache = json.load(open(cache_file))
    except (OSError, ValueError):
        cache = {}
    kept = {}
    all_faults, sources = [], {}
    for e in entries:
        source, faults, key = parse(e, repo, cache)
        kept[key] = [vars(f) for f in faults]
        if faults:
            sources[faults[0].rel] = source
        all_faults += faults
    with open(cache_file, "w") as out:
        json.dump(kept, out)
    if a.only:
        all_faults = [f for f in all_faults if re.search(a.only, f.id)]
    if a.list:
        table = collections.Counter((f.folder, f.kind) for f in all_faults)
        print("%-8s" % "folder" + "".join("%15s" % k for k in KINDS) + "%8s" % "all")
        for folder in FOLDERS:
            row = [table[(folder, k)] for k in KINDS]
            print("%-8s" % folder + "".join("%15d" % n for n in row) + "%8d" % sum(row))
        row = [sum(table[(folder, k)] for folder in FOLDERS) for k in KINDS]
        print("%-8s" % "all" + "".join("%15d" % n for n in row) + "%8d" % sum(row))
        print("%d files" % len(entries))
        return
    chosen = all_faults
    if a.sample:
        chosen = random.Random(a.seed).sample(all_faults, min(a.sample, len(all_faults)))
    if a.out:
        os.makedirs(a.out, exist_ok=True)
    for f in chosen:
        if a.out:
            name = re.sub(r"[^A-Za-z0-9.-]+", "_", f.id) + ".patch"
            with open(os.path.join(a.out, name), "w") as out:
                out.write("Id: %s\n" % f.id)
                out.write("Path: %s in %s%s\n" % (f.kind, f.function, " (%s)" % f.role if f.role else ""))
                out.write("Function: %s\n" % f.function)
                out.write("Tests: %s\n\n" % FIRST_TESTS[f.folder])
                out.write(diff(f.rel, sources[f.rel], f))
            print(name)
        else:
            print("%s\t%s" % (f.id, f.function))


if __name__ == "__main__":
    main()
