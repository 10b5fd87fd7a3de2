#!/usr/bin/env python3
"""The console examples of docs/scripting.md run as the guide shows them.

  scripting_guide_test.py GUIDE ZAMU_HOST

Each example is an indented "$ cat NAME.txt" block followed, later, by an indented
"$ zamu-host --script NAME.txt" block with what it prints. The test writes every NAME.txt,
runs it, and compares the output line by line: "..." inside a line stands for any text, a
line that is only "..." for any number of lines, and the port of a 127.0.0.1 address for any
port. A frame (CMD 3) shown before a "..." line is one of the frames that the "..." stands
for: how many come in a run of some tenths of a second depends on the machine, and none on a
slow one is no fault of the guide. The run must succeed and print nothing on stderr.
"""
import os
import re
import subprocess
import sys
import tempfile


def examples(guide_text):
    """The "$ cat NAME.txt" scripts and the "$ zamu-host --script NAME.txt" runs: each the
    indented lines after its command, up to a blank line."""
    lines = guide_text.splitlines()
    scripts, runs = {}, []
    for number, line in enumerate(lines):
        cat = re.fullmatch(r"    \$ cat (\S+\.txt)", line)
        run = re.fullmatch(r"    \$ zamu-host --script (\S+\.txt)", line)
        if not cat and not run:
            continue
        block = []
        for following in lines[number + 1:]:
            if not following.startswith("    ") or following.startswith("    $ "):
                break
            block.append(following[4:])
        if cat:
            scripts[cat.group(1)] = block
        else:
            runs.append((number + 1, run.group(1), block))
    return scripts, runs


def line_pattern(expected):
    parts = [re.escape(p) for p in expected.split("...")]
    text = ".*".join(parts)
    text = re.sub(r"127\\\.0\\\.0\\\.1:[0-9]+", r"127\\.0\\.0\\.1:[0-9]+", text)
    return re.compile(text)


def frames_optional(expected):
    """The expected lines with each frame that a "..." line follows folded into it."""
    folded = []
    for line in expected:
        if line == "..." and folded and "[#CMD: 3," in folded[-1]:
            folded[-1] = "..."
        else:
            folded.append(line)
    return folded


def matches(expected, actual):
    """Whether the actual lines match the expected ones, "..." lines taking any number."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return (bool(actual) and line_pattern(expected[0]).fullmatch(actual[0]) is not None
            and matches(expected[1:], actual[1:]))


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    guide, host = sys.argv[1], sys.argv[2]
    with open(guide, encoding="utf-8") as f:
        scripts, runs = examples(f.read())
    if not runs:
        print(f"FAIL: {guide} has no console example", file=sys.stderr)
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for line, name, expected in runs:
            if name not in scripts:
                print(f"FAIL: {guide}:{line}: no '$ cat {name}' block before it", file=sys.stderr)
                failures += 1
                continue
            path = os.path.join(work, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(scripts[name]) + "\n")
            done = subprocess.run([host, "--script", path], capture_output=True, text=True,
                                  timeout=120)
            actual = done.stdout.splitlines()
            if done.returncode != 0 or done.stderr or not matches(frames_optional(expected), actual):
                print(f"FAIL: {guide}:{line}: zamu-host --script {name} (status "
                      f"{done.returncode})\n--- expected\n" + "\n".join(expected) +
                      "\n--- printed\n" + done.stdout + "--- stderr\n" + done.stderr,
                      file=sys.stderr)
                failures += 1
            else:
                print(f"{name}: as the guide shows it ({len(actual)} lines)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
