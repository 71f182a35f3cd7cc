#!/usr/bin/env python3
"""Header check: every header of the tree compiles on its own.

The batched (unity) builds and the shared precompiled header hide a header that leans on what an
earlier include brought in. Here each tracked header is the one include of an otherwise empty
source, parsed with the include paths and definitions of the build's sources: no batch, no
project header before it. A header that misses a project header or a <vector> fails.

The library headers (<atomic>, <string>, the test library ...) are most of each parse's cost,
and many headers reach the same ones. So the headers that reach the same set of them parse
after one precompiled copy of exactly that set: each of them includes every header of the set
anyway (through its own lines or its project headers, none of them under a condition), so only
the order changes. The small C headers (<cstdint> ...) parse in place.

The parses run in worker processes (one per job) through libclang, the library behind the
build's clang: each worker loads the compiler once, where a compiler process per header would
spend most of its time starting up. Without libclang each header goes through the compiler
(-fsyntax-only), the same check at about three times the cost.
Usage: check_headers.py <build folder> [jobs]
"""
import ctypes
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_flags(build):
    """The build's C++ compiler and the union of the -I, -isystem and -D options of its sources."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    compiler = None
    flags = []
    seen = set()
    for e in entries:
        if not e["file"].endswith((".cpp", ".cxx")):
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        # A compiler launcher (ccache behind "cmake -E env") may come first.
        if compiler is None:
            compiler = next((a for a in args if re.fullmatch(r"(c|g|clang)\+\+(-[0-9.]+)?",
                                                              os.path.basename(a))), None)
        i = 0
        while i < len(args):
            a = args[i]
            opt = None
            if a in ("-I", "-isystem", "-D") and i + 1 < len(args):
                opt = (a, args[i + 1])
                i += 1
            elif a.startswith(("-I", "-D")):
                opt = (a[:2], a[2:])
            if opt and opt not in seen:
                seen.add(opt)
                flags += list(opt)
            i += 1
    return compiler or "c++", ["-x", "c++", "-std=c++20", *flags]


def headers():
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "*.h"], capture_output=True, text=True,
                         check=True).stdout
    return sorted(h for h in out.split() if h)


# C library headers: cheap, parsed where they stand.
LIGHT = re.compile(r"c(assert|ctype|errno|float|inttypes|limits|math|signal|stdarg|stddef|stdint|"
                   r"stdio|stdlib|string|time|wchar)$|.*\.h$")
# Library headers that end in .h and still cost much.
HEAVY_H = ("gtest/gtest.h", "benchmark/benchmark.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def heavy(name):
    return name in HEAVY_H or not LIGHT.match(name)


def includes_of(header, memo):
    """Every <...> include reached from the header through the tree's own headers."""
    if header in memo:
        return memo[header]
    memo[header] = set()
    found = set()
    try:
        with open(os.path.join(ROOT, header), errors="replace") as f:
            text = f.read()
    except OSError:
        return found
    for kind, name in INCLUDE.findall(text):
        if kind == '"' and os.path.exists(os.path.join(ROOT, name)):
            found |= includes_of(name, memo)
        else:
            found.add(name)
    memo[header] = found
    return found


def source_of(header):
    return ('#include "%s"\n' % header).encode()


class CXUnsavedFile(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("contents", ctypes.c_char_p), ("length", ctypes.c_ulong)]


class CXString(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("flags", ctypes.c_uint)]


def libclang_for(compiler):
    """libclang beside the build's clang (or any installed one) and the compiler's resource
    folder (its own stddef.h and intrinsics); None when there is none."""
    if "clang" not in os.path.basename(compiler):
        compiler = "clang++"
    path = shutil.which(compiler)
    if not path:
        return None
    try:
        resource = subprocess.run([path, "-print-resource-dir"], capture_output=True, text=True,
                                  check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None
    llvm = os.path.dirname(os.path.dirname(os.path.realpath(path)))
    for lib in glob.glob(os.path.join(llvm, "lib", "libclang.so*")) + glob.glob("/usr/lib/llvm-*/lib/libclang.so*"):
        try:
            ctypes.CDLL(lib).clang_createIndex
        except (OSError, AttributeError):
            continue
        return lib, resource
    return None


# One worker's state: the library and the arguments, set once per process.
_worker = {}


def start_worker(lib_path, args):
    lib = ctypes.CDLL(lib_path)
    vp, uint = ctypes.c_void_p, ctypes.c_uint
    for name, res, argt in (
            ("clang_createIndex", vp, [ctypes.c_int, ctypes.c_int]),
            ("clang_disposeIndex", None, [vp]),
            ("clang_parseTranslationUnit2", ctypes.c_int,
             [vp, ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int,
              ctypes.POINTER(CXUnsavedFile), uint, uint, ctypes.POINTER(vp)]),
            ("clang_disposeTranslationUnit", None, [vp]),
            ("clang_getNumDiagnostics", uint, [vp]),
            ("clang_getDiagnostic", vp, [vp, uint]),
            ("clang_getDiagnosticSeverity", ctypes.c_int, [vp]),
            ("clang_formatDiagnostic", CXString, [vp, uint]),
            ("clang_disposeDiagnostic", None, [vp]),
            ("clang_getCString", ctypes.c_char_p, [CXString]),
            ("clang_disposeString", None, [CXString])):
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = res, argt
    _worker["lib"] = lib
    _worker["args"] = list(args)
    _worker["argv"] = (ctypes.c_char_p * len(args))(*[a.encode() for a in args])
    _worker["argc"] = len(args)
    _worker["index"] = lib.clang_createIndex(0, 0)


def parse(job):
    """The header's errors (clang's text, with file and line), empty when it compiles alone."""
    header, pch = job
    lib = _worker["lib"]
    name = os.path.join(ROOT, "check_headers_tu.cpp").encode()
    src = source_of(header)
    unsaved = CXUnsavedFile(name, src, len(src))
    tu = ctypes.c_void_p()
    argv, argc = _worker["argv"], _worker["argc"]
    if pch:
        extra = _worker["args"] + ["-include-pch", pch]
        argv, argc = (ctypes.c_char_p * len(extra))(*[a.encode() for a in extra]), len(extra)
    rc = lib.clang_parseTranslationUnit2(_worker["index"], name, argv, argc,
                                         ctypes.byref(unsaved), 1, 0, ctypes.byref(tu))
    if rc != 0:
        return header, ["libclang could not parse it (error %d)" % rc]
    errors = []
    for i in range(lib.clang_getNumDiagnostics(tu)):
        d = lib.clang_getDiagnostic(tu, i)
        if lib.clang_getDiagnosticSeverity(d) >= 3:  # error or fatal
            s = lib.clang_formatDiagnostic(d, 0x3)  # with file, line and column
            errors.append(lib.clang_getCString(s).decode(errors="replace"))
            lib.clang_disposeString(s)
        lib.clang_disposeDiagnostic(d)
    lib.clang_disposeTranslationUnit(tu)
    return header, errors


def precompile(job):
    """The headers of `names` saved as one precompiled header at `path`; None when they do not
    parse (the group's headers then parse without it and show the error themselves)."""
    names, path = job
    lib = _worker["lib"]
    lib.clang_saveTranslationUnit.restype = ctypes.c_int
    lib.clang_saveTranslationUnit.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint]
    name = os.path.join(ROOT, "check_headers_pch.h").encode()
    src = "".join("#include <%s>\n" % n for n in names).encode()
    unsaved = CXUnsavedFile(name, src, len(src))
    tu = ctypes.c_void_p()
    # Incomplete | ForSerialization: a header to be saved and read back as a prefix.
    if lib.clang_parseTranslationUnit2(_worker["index"], name, _worker["argv"], _worker["argc"],
                                       ctypes.byref(unsaved), 1, 0x02 | 0x10, ctypes.byref(tu)) != 0:
        return None
    ok = True
    for i in range(lib.clang_getNumDiagnostics(tu)):
        d = lib.clang_getDiagnostic(tu, i)
        ok = ok and lib.clang_getDiagnosticSeverity(d) < 3
        lib.clang_disposeDiagnostic(d)
    ok = ok and lib.clang_saveTranslationUnit(tu, path.encode(), 0) == 0
    lib.clang_disposeTranslationUnit(tu)
    return path if ok else None


def compile_alone(job):
    compiler, args, header = job
    r = subprocess.run([compiler, *args, "-fsyntax-only", "-"], input=source_of(header),
                       capture_output=True, cwd=ROOT)
    return header, r.stderr.decode(errors="replace").splitlines() if r.returncode else []


def main(build, jobs):
    compiler, args = build_flags(build)
    hs = headers()
    found = libclang_for(compiler)
    if found:
        lib_path, resource = found
        pool = ProcessPoolExecutor(jobs, initializer=start_worker,
                                   initargs=(lib_path, args + ["-resource-dir", resource]))
        # Headers by the library headers they reach; a set two or more share is precompiled.
        memo = {}
        sets = [tuple(sorted(n for n in includes_of(h, memo) if heavy(n))) for h in hs]
        groups = sorted(g for g in set(sets) if g and sets.count(g) > 1)
        folder = os.path.join(os.path.abspath(build), "check_headers_pch")
        os.makedirs(folder, exist_ok=True)
        paths = [os.path.join(folder, "%d.pch" % i) for i in range(len(groups))]
        pch = dict(zip(groups, pool.map(precompile, zip(groups, paths))))
        results = pool.map(parse, [(h, pch.get(g)) for h, g in zip(hs, sets)], chunksize=4)
    else:
        print("check_headers: no libclang, compiling each header with %s" % compiler)
        pool = ProcessPoolExecutor(jobs)
        results = pool.map(compile_alone, [(compiler, args, h) for h in hs], chunksize=4)
    failed = []
    with pool:
        for header, errors in results:
            if errors:
                failed.append(header)
                print("%s does not compile on its own:" % header)
                print("\n".join(errors[:12]))
    if failed:
        print("check_headers: %d of %d headers do not compile on their own" % (len(failed), len(hs)))
        return 1
    print("check_headers: %d headers compile on their own" % len(hs))
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else len(os.sched_getaffinity(0))))
