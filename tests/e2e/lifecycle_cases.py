"""Starting and ending: quitting on a signal or with the display, one instance per user,
where its socket lives, and a history folder that cannot be used."""

import os
import pwd
import re
import signal
import subprocess
import time

from cases import case, check
from program import Program, texts
from steps import copy_unsaved
from waiting import wait_for


@case
def sigterm(d, a):
    # SIGTERM (a session logout), SIGINT (Ctrl+C) and SIGHUP (its terminal closed) take the
    # quit path: the save still pending 400 ms after the copy is written before the
    # process ends.
    for n, sig in enumerate([signal.SIGTERM, signal.SIGINT, signal.SIGHUP]):
        p = Program(d, a.program).start()
        text = f"saved on the way out {n}"
        copy_unsaved(d, p, text, p.items(), name=f"quit{n}")
        status = p.terminate(sig)
        check(status == 0, f"exit status {status} after {sig.name}")
        items = p.items()
        check(items is not None and texts(items)[:1] == [text], f"history after {sig.name}: {items}")


@case
def display_lost(d, a):
    # The X server goes away (a logout) right after a copy: the toolkit ends the process
    # at once, and the pending save is still written on the way out.
    p = Program(d, a.program).start()
    copy_unsaved(d, p, "saved as the display goes", None)
    d.stop(d.xvfb, signal.SIGKILL)
    status = p.wait_exit()
    print(f"exit status {status} after the display went")
    items = p.items()
    check(items is not None and texts(items) == ["saved as the display goes"], f"history: {items}")


def connects_as(d, argv_prefix, socket_path):
    """Whether a process run as argv_prefix can connect to the socket."""
    probe = "import socket, sys\ns = socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])"
    return d.run(argv_prefix + ["/usr/bin/python3", "-c", probe, socket_path]).returncode == 0


@case
def single_instance(d, a):
    first = Program(d, a.program).start()
    mark = first.count()
    t0 = time.monotonic()
    second = d.run([a.program], timeout=5)
    took = time.monotonic() - t0
    check(second.returncode == 0, f"second launch status {second.returncode}: {second.stderr!r}")
    check(took < 2, f"second launch took {took:.2f} s")
    print(f"second launch ended after {took * 1000:.0f} ms")
    first.wait_line("vellumbox: second launch: show the panel", start=mark)
    first.wait_line("vellumbox: panel shown", start=mark)
    check(first.proc.poll() is None, "the first instance ended")

    # A second launch decides and hands over before it starts the toolkit: it needs no
    # display (this one names a server that does not exist).
    mark = first.count()
    blind = subprocess.run([a.program], env=dict(d.env, DISPLAY=":97"), timeout=5, capture_output=True)
    check(blind.returncode == 0, f"launch without a display: status {blind.returncode}: {blind.stderr!r}")
    first.wait_line("vellumbox: second launch: show the panel", start=mark)

    # The command users run, the launcher, hands over on its own, display or not.
    mark = first.count()
    launched = subprocess.run([a.launcher], env=dict(d.env, DISPLAY=":97"), timeout=5, capture_output=True)
    check(launched.returncode == 0, f"launch through the launcher: status {launched.returncode}: {launched.stderr!r}")
    first.wait_line("vellumbox: second launch: show the panel", start=mark)
    d.xclip("still recording")
    first.wait_items(lambda items: texts(items) == ["still recording"], "a copy after the second launch")

    # The socket is closed to other users, and another user cannot connect to it.
    runtime = d.env["XDG_RUNTIME_DIR"]
    sock = os.path.join(runtime, "vellumbox.sock")
    mode = os.stat(sock).st_mode & 0o777
    check(mode & 0o077 == 0, f"socket mode {mode:o}")
    check(connects_as(d, [], sock), "the probe cannot connect even as the owner")
    if os.geteuid() == 0:
        check(not connects_as(d, ["runuser", "-u", "nobody", "--"], sock), "another user connected to the socket")
    else:
        print("not root: the other-user connection is not tried")

    # A crash leaves the lock file and the socket behind; the next start takes over.
    first.terminate(signal.SIGKILL)
    check(os.path.exists(sock), "no socket left behind to test with")
    again = Program(d, a.program).start()
    d.xclip("after the crash")
    again.wait_items(lambda items: texts(items)[:1] == ["after the crash"], "a copy after the restart")
    check(again.terminate() == 0, "the restarted instance did not quit cleanly")

    # Two launches at once while none runs, several times: one stays and shows the panel
    # for the other exactly once; the other hands over and ends cleanly, saying nothing.
    for round in range(6):
        racers = [Program(d, a.program) for _ in range(2)]
        for r in racers:
            r.start(wait_ready=False)
        ended = wait_for(lambda: [r for r in racers if r.proc.poll() is not None], "one of two racing launches to end")
        check(len(ended) == 1, f"round {round}: both launches ended: {[r.log() for r in racers]}")
        loser, = ended
        winner, = [r for r in racers if r is not loser]
        status = loser.wait_exit()
        check(status == 0, f"round {round}: the second launch ended with {status}: {loser.log()!r}")
        check(not any("vellumbox:" in line for _, line in loser.lines), f"round {round}: it logged {loser.log()!r}")
        winner.wait_line("vellumbox: ready")
        winner.wait_line("vellumbox: second launch: show the panel")
        time.sleep(0.3)  # a late second show, or a second survivor, would show by now
        shows = sum("second launch: show the panel" in line for _, line in winner.lines)
        check(shows == 1, f"round {round}: the panel was asked for {shows} times")
        check(winner.proc.poll() is None, f"round {round}: the first instance ended")
        check(winner.terminate() == 0, f"round {round}: the first instance did not quit cleanly")


@case
def no_runtime_folder(d, a):
    # No usable runtime folder (none set, and the toolkit's own under the temporary folder
    # refused): the lock and the socket go to a folder of the program's own, never to the
    # temporary folder other users share, and a second launch finds them there.
    tmp = os.path.join(d.root, "tmp")
    os.makedirs(tmp)
    os.chmod(tmp, 0o1777)
    os.symlink(d.env["HOME"], os.path.join(tmp, "runtime-" + pwd.getpwuid(os.geteuid()).pw_name))
    del d.env["XDG_RUNTIME_DIR"]
    d.env["TMPDIR"] = tmp
    first = Program(d, a.program).start()
    own = os.path.join(d.env["XDG_CACHE_HOME"], "Vellumbox", "run")
    check(os.stat(own).st_mode & 0o777 == 0o700, f"mode of {own}")
    check(os.path.exists(os.path.join(own, "vellumbox.sock")), "no socket in the program's own folder")
    shared = [n for n in os.listdir(tmp) if n.startswith("vellumbox")]
    check(not shared, f"in the shared temporary folder: {shared}")
    mark = first.count()
    second = d.run([a.program], timeout=8)
    check(second.returncode == 0, f"second launch status {second.returncode}: {second.stderr!r}")
    first.wait_line("vellumbox: second launch: show the panel", start=mark)
    check(first.proc.poll() is None, "the first instance ended")


@case
def unusable_history(d, a):
    # The history folder's place is taken by a file: the program stops with status 1 and
    # the bare error text as its last, date-prefixed log line.
    p = Program(d, a.program)
    os.makedirs(p.data_dir, mode=0o700)
    with open(p.history, "w") as f:
        f.write("not a folder")
    p.start(wait_ready=False)
    status = p.wait_exit()
    check(status == 1, f"exit status {status}")
    check(p.lines, "nothing logged")
    last = p.lines[-1][1]
    print(f"stopped with: {last}")
    check(re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (?!vellumbox: )\S.*", last), f"last log line {last!r}")
