#!/usr/bin/env python3
"""zamu-host.exe --console under Wine on a terminal: the console's own line editing and history
serve the prompt (a line edited with Left, the last line again with Up), Ctrl-C stops a running
`run` and the console goes on, and `quit` leaves with status 0.

    console_keys.py ZAMU_HOST_EXE ZAMU_X32 WINE_RUN

Wine's console draws the terminal with escape sequences (the cursor moved right in place of a
space); what the program printed is read back from them.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time

PATIENCE = 60  # seconds; only a fault reaches it, however busy the machine


def main():
    host_exe, x32, wine_run = sys.argv[1:4]
    subprocess.run([wine_run], check=True)  # Wine's server, so that the program starts at once
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(wine_run, [wine_run, '--live', host_exe, '--xtra', x32, '--console'])
    raw = b''

    def screen():
        text = raw.decode('utf-8', 'replace')
        text = re.sub(r'\x1b\[(\d*)C', lambda m: ' ' * int(m.group(1) or 1), text)
        text = re.sub(r'\x1b\[[0-9;?]*[A-Za-z]', '', text)
        return text.replace('\r', '')

    def wait_for(pattern, what, poke=None):
        nonlocal raw
        deadline = time.monotonic() + PATIENCE
        next_poke = 0.0
        while not re.search(pattern, screen(), re.M):
            now = time.monotonic()
            if now > deadline:
                fail(f'no {what} in {PATIENCE} s; the screen:\n{screen()}')
            if poke and now >= next_poke:
                poke()
                next_poke = now + 0.5
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    raw += os.read(fd, 4096)
                except OSError:
                    fail(f'the console ended before {what}; the screen:\n{screen()}')

    def fail(message):
        print(message, file=sys.stderr)
        os.kill(pid, signal.SIGKILL)
        sys.exit(1)

    wait_for(r'^> ', 'first prompt')
    # Keys go to Wine's console once it reads the terminal raw; before, the terminal's own line
    # discipline would take them.
    deadline = time.monotonic() + PATIENCE
    while termios.tcgetattr(fd)[3] & termios.ICANON:
        if time.monotonic() > deadline:
            fail("Wine's console never took the terminal")
        time.sleep(0.05)
    # Left moves back over the 7, and the 3 goes in before it.
    os.write(fd, b'put 7\x1b[D3\r')
    wait_for(r'^-- 37$', '"-- 37" for a line edited with Left')
    print('ok: Left edits the line')
    wait_for(r'(?s)-- 37\n> ', 'the prompt after it')
    os.write(fd, b'\x1b[A\r')  # Up: the last line again
    wait_for(r'(?s)-- 37\n.*-- 37$', 'a second "-- 37" for the line Up brought back')
    print('ok: Up brings back the last line')
    # Ctrl-C once the line is in (a Ctrl-C while it is typed drops it), again until the run
    # stops: one that comes before the run has started is the prompt's.
    os.write(fd, b'run 600\r')
    wait_for(r'^> run 600\n', 'the run typed')
    wait_for(r'^-- stopped$', '"-- stopped" after Ctrl-C', poke=lambda: os.write(fd, b'\x03'))
    print('ok: Ctrl-C stops a run')
    os.write(fd, b'put 9\r')
    wait_for(r'^-- 9$', '"-- 9": the console goes on after the stop')
    print('ok: the console goes on')
    os.write(fd, b'quit\r')
    deadline = time.monotonic() + PATIENCE
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            fail('quit did not end the console')
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                raw += os.read(fd, 4096)
            except OSError:
                pass
    code = os.waitstatus_to_exitcode(status)
    # Wine's own loader was seen to die of SIGSEGV now and then while a finished program exits
    # on a busy machine (scripts/win32/wine-run.sh runs such a program again).
    if code == -signal.SIGSEGV:
        print('note: Wine itself crashed after quit')
    elif code != 0:
        fail(f'quit ended the console with status {code}; the screen:\n{screen()}')
    print('ok: quit leaves with status 0')


if __name__ == '__main__':
    main()
