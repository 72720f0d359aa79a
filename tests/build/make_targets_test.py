#!/usr/bin/env python3
"""`make run` builds the two programs only (with their manual pages); `make
test` builds everything.

Reads what make would run (`make -n`), in a build directory that does not
exist, so nothing is built or configured.
"""
import os
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_commands(goal, build_dir):
    # Both the test build and the optimised build are named, so a goal that
    # builds either is seen.
    out = subprocess.run(["make", "-n", "-C", ROOT, goal, "BUILD=" + build_dir,
                          "REL_BUILD=" + build_dir + "-release", "JOBS=1"],
                         check=True, capture_output=True, text=True).stdout
    return [shlex.split(line) for line in out.splitlines()
            if line.startswith("cmake --build " + build_dir)]


def targets(command):
    return command[command.index("--target") + 1:] if "--target" in command else None


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        build_dir = os.path.join(tmp, "build")
        run = build_commands("run", build_dir)
        if len(run) != 1 or not {"quillmark", "quillplay"} <= set(targets(run[0]) or []) \
                or not set(targets(run[0])) <= {"quillmark", "quillplay", "man_pages"}:
            failures.append("make run should build quillplay and quillmark only, runs: %r" % run)
        test = build_commands("test", build_dir)
        if len(test) != 1 or targets(test[0]) is not None:
            failures.append("make test should build every target, runs: %r" % test)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
