#!/usr/bin/env python3
"""The layering check against a small tree with one include of each kind it must refuse, and
includes it must let pass (fixture/)."""
import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

EXPECTED = {
    "core/uses_bench.h:1: includes bench/loopback.h: a module room includes nothing of bench/",
    "host/uses_tools.h:1: includes tools/common/json_text.h: "
    "a module room includes nothing of tools/",
    "script/uses_module.h:1: includes module/exports.h: "
    "the module's layers run script above module, not below",
    "stage/uses_tracker.h:1: includes tracker/tracker_event.h: "
    "the stand-in sees only the host contract",
    "tools/tuio_bridge/uses_program.h:1: includes tools/zamu-tracker/command_line.h: "
    "a program's headers are its own: tools/zamu-tracker",
    "tools/zamu-host/uses_tests.h:1: includes tests/support/wait_until.h: "
    "a tool includes nothing of tests/",
    "tracker/uses_stage.h:1: includes stage/host.h: a module room includes nothing of stage/",
}

output = io.StringIO()
with contextlib.redirect_stdout(output):
    status = check_layers.main(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture"))
found = set(output.getvalue().splitlines())
if status != 1 or found != EXPECTED:
    print("status", status)
    for line in sorted(EXPECTED - found):
        print("not found:", line)
    for line in sorted(found - EXPECTED):
        print("not expected:", line)
    sys.exit(1)
print("every broken rule found, nothing else")
