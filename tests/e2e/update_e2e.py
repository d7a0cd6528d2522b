#!/usr/bin/python3
"""End-to-end updates of the real program under Xvfb + openbox: one case per run.

    update_e2e.py CASE --program vellumbox_e2e_update --next vellumbox_e2e_next
                  --broken exitnow --manifest-tool scripts/make-update-manifest --version 0.1.0

A copy of the program is installed into a writable folder of its own; a loopback HTTPS
server (its certificate and the Ed25519 signing key made here with openssl) serves a feed
signed with the release tool and a second build; the offer is accepted from the keyboard
in the service's window.
"""

import base64
import http.server
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import arguments, case, check, read, run  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

FEED_PATH = "/vellumbox/updates/update-linux-amd64.json"


class Feed:
    """A loopback HTTPS server for the feed and the release, in a thread of the test."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        self.cert = os.path.join(root, "tls.pem")
        tls_key = os.path.join(root, "tls-key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-keyout", tls_key, "-out", self.cert, "-days", "1", "-subj", "/CN=update test",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        self.signing_key = os.path.join(root, "signing-key.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", self.signing_key],
                       check=True, capture_output=True)
        der = subprocess.run(["openssl", "pkey", "-in", self.signing_key, "-pubout", "-outform", "DER"],
                             check=True, capture_output=True).stdout
        self.public_key = base64.b64encode(der[-32:]).decode()

        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, tls_key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return f"https://127.0.0.1:{self.server.server_address[1]}{path}"

    def publish(self, tool, version, build):
        """Signs and serves a manifest offering build as version, with the build itself."""
        release = f"/downloads/vellumbox-{version}"
        manifest = os.path.join(self.root, "manifest.json")
        notes = os.path.join(self.root, "notes.txt")
        with open(notes, "w") as f:
            f.write(f"Version {version}: what changed.\n")
        subprocess.run([sys.executable, tool, "--key", self.signing_key, "--version", version,
                        "--platform", "linux-amd64", "--url", self.url(release), "--file", build,
                        "--notes", notes, "--out", manifest], check=True)
        self.files[release] = read(build)
        self.files[FEED_PATH] = read(manifest)
        self.files[FEED_PATH + ".sig"] = read(manifest + ".sig")

    def env(self, base):
        env = dict(base)
        env.update(VELLUMBOX_E2E_UPDATE_FEED=self.url(FEED_PATH), VELLUMBOX_E2E_UPDATE_KEY=self.public_key,
                   VELLUMBOX_E2E_UPDATE_CA=self.cert)
        return env

    def close(self):
        self.server.shutdown()


def install(d, build):
    """The program in a folder its user may write, as an unpacked release would be."""
    folder = os.path.join(d.root, "opt", "vellumbox")
    os.makedirs(folder)
    program = os.path.join(folder, "vellumbox")
    shutil.copy2(build, program)
    return program


def running_instance(d):
    """The PID in the single-instance lock file, while that process lives."""
    try:
        with open(os.path.join(d.env["XDG_RUNTIME_DIR"], "vellumbox.lock")) as f:
            pid = int(f.readline())
        os.kill(pid, 0)
        return pid
    except (OSError, ValueError):
        return None


def accept_offer(d, p, version):
    p.wait_line(f"vellumbox: update check: version {version} is available", timeout=20)
    # The service's window, activated and answered from the keyboard: Enter installs.
    found = d.run(["xdotool", "search", "--sync", "--name", "^Vellumbox update$"], timeout=10).stdout.split()
    check(found, "no update window")
    d.run(["xdotool", "windowactivate", "--sync", found[0].decode()])
    d.run(["xdotool", "key", "--clearmodifiers", "Return"])
    p.wait_line(f"vellumbox: update: version {version} installed; restarting", timeout=30)


def first_start(program):
    """The PID of the first start after an update (program --after-update), while it runs."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv[0] == program.encode() and b"--after-update" in argv:
            return int(entry)
    return None


def trial_state(d):
    with open(os.path.join(d.env["XDG_DATA_HOME"], "Vellumbox", "updates.json")) as f:
        return json.load(f).get("trial", {}).get("state")


def run_update(d, a, version, build, after):
    feed = Feed(d.root)
    program = install(d, a.program)
    original = read(program)
    feed.publish(a.manifest_tool, version, build)
    env = feed.env(d.env)
    p = Program(d, program)
    successor = None
    try:
        p.start(env=env)
        accept_offer(d, p, version)
        # The installing process ends once the new version has started, or once the
        # previous one is back and started again.
        status = p.proc.wait(60)
        check(status == 0, f"the installing process ended with status {status}")
        successor = wait_for(lambda: running_instance(d), "the program running again", timeout=20)
        after(p, program, original, successor)
    finally:
        if successor is None:
            successor = running_instance(d)
        if successor:
            os.kill(successor, signal.SIGTERM)
            wait_for(lambda: running_instance(d) is None, "the program to stop")
        feed.close()


@case
def update_install(d, a):
    def after(p, program, original, pid):
        p.wait_line(f"vellumbox: update: version 99.0.0 started, in place of version {a.version}", timeout=20)
        check(os.path.realpath(f"/proc/{pid}/exe") == program, f"running {os.path.realpath(f'/proc/{pid}/exe')}")
        check(read(program) == read(a.next), "the program is not the new build")
        check(read(program + ".previous") == original, "the previous version was not kept")
        check(not os.path.exists(program + ".new"), "a staged file is left")
        data = os.path.join(d.env["XDG_DATA_HOME"], "Vellumbox")
        check(not os.path.exists(os.path.join(data, "update.part")), "the download is left in the data folder")
        check(not os.path.exists(program + ".update-lock"), "the installation folder's lock is left")
    run_update(d, a, "99.0.0", a.next, after)


def stopped_trial(d, a):
    """An update to the next build accepted, and its first start stopped (SIGSTOP) as soon as
    it runs, before it can take the single-instance lock: (feed, program, original, env,
    installer, first start's PID)."""
    feed = Feed(d.root)
    program = install(d, a.program)
    original = read(program)
    feed.publish(a.manifest_tool, "99.0.0", a.next)
    env = feed.env(d.env)
    p = Program(d, program).start(env=env)
    accept_offer(d, p, "99.0.0")
    first = wait_for(lambda: first_start(program), "the first start after the update", interval=0.001)
    os.kill(first, signal.SIGSTOP)
    return feed, program, original, env, p, first


def stop_all(d, feed, pids, launch=None):
    """Ends the processes that are not the test's children by PID, and the launch the test
    started (reaped, so that its PID is gone)."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    if launch:
        launch.terminate()

    def stopped():
        # Any instance the failure of a check left running, too.
        pid = running_instance(d)
        if pid:
            os.kill(pid, signal.SIGTERM)
        return pid is None
    wait_for(stopped, "the program to stop", interval=0.2)
    feed.close()


@case
def update_launch_during_trial(d, a):
    """The user launches the program while the new version is on trial: whichever becomes
    the instance, the new version stays, and the file it runs from is not replaced."""
    feed, program, original, env, p, first = stopped_trial(d, a)
    launch = None
    try:
        launch = Program(d, program).start(wait_ready=False, env=env)
        # The launch is the instance, and the first start hands over to it once it runs on.
        wait_for(lambda: running_instance(d) == launch.proc.pid, "the launch to take the instance's lock")
        os.kill(first, signal.SIGCONT)
        status = p.proc.wait(60)
        check(status == 0, f"the installing process ended with status {status}")
        launch.wait_line("vellumbox: update: version 99.0.0 started, in place of version " + a.version, timeout=20)
        check("putting back" not in p.log(), "the new version was put back:\n" + p.log())
        check(running_instance(d) == launch.proc.pid, "the launch is no longer the instance")
        check(os.readlink(f"/proc/{launch.proc.pid}/exe") == program,
              f"the launch runs {os.readlink(f'/proc/{launch.proc.pid}/exe')}")
        check(read(program) == read(a.next), "the program is not the new build")
        check(read(program + ".previous") == original, "the previous version was not kept")
        check(trial_state(d) == "ready", f"the trial is {trial_state(d)!r}")
    finally:
        stop_all(d, feed, [first], launch)


@case
def update_installer_killed(d, a):
    """The installing process is killed while the new version hangs in its first start:
    the next start puts the previous version back and runs it."""
    feed, program, original, env, p, first = stopped_trial(d, a)
    successor = None
    try:
        os.kill(p.proc.pid, signal.SIGKILL)
        p.proc.wait(10)
        os.kill(first, signal.SIGKILL)
        wait_for(lambda: first_start(program) is None, "the hanging version to end")
        check(trial_state(d) == "trying", f"the trial is {trial_state(d)!r}")
        later = Program(d, program).start(wait_ready=False, env=env)
        later.wait_line("vellumbox: update: version 99.0.0 never reported that it started, and its installer "
                        "has ended; putting back version " + a.version, timeout=20)
        # The version put back runs in its place, on the same log, and says so at ready.
        later.wait_line("vellumbox: version 99.0.0 did not start; this one was put back", timeout=20)
        successor = wait_for(lambda: running_instance(d), "the program running again", timeout=20)
        check(later.proc.wait(10) == 0, "the start that put the previous version back failed")
        check(os.readlink(f"/proc/{successor}/exe") == program, f"running {os.readlink(f'/proc/{successor}/exe')}")
        check(read(program) == original, "the previous version is not back")
        check(not os.path.exists(program + ".previous"), "the previous version is still aside")
        check(trial_state(d) is None, f"the trial is {trial_state(d)!r}")
    finally:
        stop_all(d, feed, [first] + ([successor] if successor else []))


@case
def update_rollback(d, a):
    def after(p, program, original, pid):
        p.wait_line("vellumbox: update: version 100.0.0 ended with status 1; putting back version " + a.version,
                    timeout=20)
        p.wait_line("vellumbox: version 100.0.0 did not start; this one was put back", timeout=20)
        check(os.path.realpath(f"/proc/{pid}/exe") == program, f"running {os.path.realpath(f'/proc/{pid}/exe')}")
        check(read(program) == original, "the previous version is not back")
        check(not os.path.exists(program + ".previous"), "the previous version is still aside")
        check(not os.path.exists(program + ".failed"), "the failed version is left")
    run_update(d, a, "100.0.0", a.broken, after)


if __name__ == "__main__":
    sys.exit(run(arguments("--program", "--next", "--broken", "--manifest-tool", "--version")))
