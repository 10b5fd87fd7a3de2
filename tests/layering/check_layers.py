#!/usr/bin/env python3
"""Fails when an include crosses the layers the layout promises.

  check_layers.py SOURCE_DIR

The module's rooms stand on each other in one order (host, tracker; core on host; script on
core, host and tracker; module on all four) and never on the host stand-in (stage/), the tools,
the tests or the benchmarks. A tool includes headers of its own room, of the module's rooms, of
the stand-in and of the tool libraries; never a program's own room (tools/zamu-host,
tools/zamu-tracker) other than its own, nor tests/ or bench/. Prints each include that breaks a
rule, and exits 1 when there is any.
"""
import os
import re
import sys

# Each module room and the rooms it may include (itself always).
MODULE_ROOMS = {
    "host": set(),
    "tracker": set(),
    "core": {"host"},
    "script": {"core", "host", "tracker"},
    "module": {"script", "core", "host", "tracker"},
}
# The stand-in plays the host: it sees the host contract, nothing of the module.
STAGE_MAY_INCLUDE = {"host"}
# Tool rooms that are programs: their headers are private to them.
PROGRAM_ROOMS = {"tools/zamu-host", "tools/zamu-tracker"}
SOURCE = re.compile(r"\.(cc|h|cpp|c|cc\.in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    """The room of a file or an include: its first directory, or tools/NAME and tests/NAME."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] in ("tools", "tests") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def broken_rule(room, target):
    """Why `room` may not include a header of `target`, or None when it may."""
    if target is None or target == room:
        return None
    if room in MODULE_ROOMS:
        if target in MODULE_ROOMS[room]:
            return None
        if target in MODULE_ROOMS:
            return "the module's layers run " + room + " above " + target + ", not below"
        return "a module room includes nothing of " + target.split("/")[0] + "/"
    if room == "stage":
        return None if target in STAGE_MAY_INCLUDE else "the stand-in sees only the host contract"
    if room.startswith("tools/"):
        if target.split("/")[0] in ("tests", "bench"):
            return "a tool includes nothing of " + target.split("/")[0] + "/"
        if target in PROGRAM_ROOMS:
            return "a program's headers are its own: " + target
    return None


def main(source_dir):
    problems = []
    for top in sorted(os.listdir(source_dir)):
        if top.startswith(".") or top.startswith("build") or top == "node_modules":
            continue
        for folder, dirs, files in os.walk(os.path.join(source_dir, top)):
            dirs[:] = [d for d in dirs if d != "node_modules" and not d.startswith(".")]
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source_dir).replace(os.sep, "/")
                room = room_of(path)
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        why = broken_rule(room, room_of(match.group(1)))
                        if why:
                            problems.append("%s:%d: includes %s: %s" % (path, number,
                                                                        match.group(1), why))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
