"""A private Wayland desktop for end-to-end runs: a headless sway with XWayland.

sway refuses to run as root, so when the tests run as root every process of the lab runs as
an unprivileged user (nobody) through setpriv, with a private runtime folder; the whole run
is then inside its own mount and network namespaces (enter_namespaces), where XWayland's
display :0 and its sockets meet no other X server. A virtual keyboard of ours stays
connected for the lab's life, so that the headless seat has a keyboard and its windows the
keyboard focus; it types what the tests ask. Its processes are the harness's (Processes),
run through setpriv when as root, each stopped by its PID.
"""

import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import Processes
from waiting import DEFAULT_TIMEOUT, Failure, LineLog, wait_for

LAB_USER = 65534  # nobody
_NAMESPACE_MARK = "VELLUMBOX_LAB_NAMESPACE"


def enter_namespaces():
    """As root: runs this script again inside new mount and network namespaces with an empty
    /tmp/.X11-unix of its own; returns only inside them (or at once when not root)."""
    if os.geteuid() != 0:
        return
    mark = os.environ.get(_NAMESPACE_MARK)
    if mark is None:
        # A container may not allow new namespaces: the lab then shares the machine's
        # displays, and XWayland takes the first free one.
        allowed = subprocess.run(["unshare", "--mount", "--net", "true"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL).returncode == 0
        os.environ[_NAMESPACE_MARK] = "1" if allowed else "0"
        if allowed:
            os.execvp("unshare", ["unshare", "--mount", "--net", "--fork", "--kill-child",
                                  sys.executable, *sys.argv])
    if os.environ[_NAMESPACE_MARK] == "1":
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "none", "/tmp/.X11-unix"], check=True)


class Lab(Processes):
    def __init__(self, keyboard, size=(1280, 800)):
        super().__init__()
        self.keyboard_program = keyboard
        self.size = size
        self.root = tempfile.mkdtemp(prefix="vellumbox-wayland-")
        self.as_user = os.geteuid() == 0
        home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        for d in (home, self.runtime):
            os.makedirs(d, mode=0o700)
        if self.as_user:
            os.chmod(self.root, 0o755)
            for d in (self.root, home, self.runtime):
                os.chown(d, LAB_USER, LAB_USER)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND_", "DISPLAY", "SWAYSOCK", "WLR_", "GDK_"))
               and k != _NAMESPACE_MARK}
        env.update(
            DBUS_SESSION_BUS_ADDRESS="disabled:",
            HOME=home,
            XDG_RUNTIME_DIR=self.runtime,
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CONFIG_HOME=os.path.join(home, "config"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
            XDG_SESSION_TYPE="wayland",
            QT_LOGGING_RULES="vellumbox.trace.debug=true",
        )
        self.env = env

    # --- processes ---------------------------------------------------------------------
    def _argv(self, argv):
        if not self.as_user:
            return list(argv)
        return ["setpriv", f"--reuid={LAB_USER}", f"--regid={LAB_USER}", "--clear-groups", *argv]

    def file(self, name, data):
        path = os.path.join(self.root, name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        if self.as_user:
            os.chown(path, LAB_USER, LAB_USER)
        return path

    # --- set-up and tear-down ----------------------------------------------------------
    def __enter__(self):
        signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(SystemExit(143)))
        try:
            self.can_run(self.keyboard_program)
            self._start_sway()
            self._start_keyboard()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def can_run(self, program):
        """Fails clearly when the lab's user cannot run program (a build tree in a folder
        only root may enter)."""
        if self.run(["test", "-x", program]).returncode != 0:
            raise Failure(f"the lab's user (uid {LAB_USER}) cannot run {program}: the build tree must be "
                          "readable and searchable by other users")

    def _start_sway(self):
        w, h = self.size
        config = self.file("sway.config", "\n".join([
            "xwayland force",
            f"output HEADLESS-1 resolution {w}x{h}",
            "default_border none",
            "default_floating_border none",
            # Tells the lab XWayland's display once it runs.
            "exec sh -c 'echo \"$DISPLAY $WAYLAND_DISPLAY\" > \"$XDG_RUNTIME_DIR/lab.env.new\" && "
            "mv \"$XDG_RUNTIME_DIR/lab.env.new\" \"$XDG_RUNTIME_DIR/lab.env\"'",
            ""]))
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.sway_log = os.path.join(self.root, "sway.log")
        log = open(self.sway_log, "wb")
        self.sway = self.spawn(["sway", "-c", config], env=env, stdout=log, stderr=log)
        log.close()
        path = os.path.join(self.runtime, "lab.env")

        def up():
            if self.sway.poll() is not None:
                with open(self.sway_log, "rb") as f:
                    raise Failure(f"sway ended with status {self.sway.returncode}: {f.read()[-2000:].decode(errors='replace')}")
            return os.path.exists(path)
        wait_for(up, "sway and XWayland", timeout=20)
        with open(path) as f:
            display, wayland = f.read().split()
        sockets = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        if not sockets:
            raise Failure("sway has no IPC socket")
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=wayland, SWAYSOCK=sockets[0])
        self.display = display

    def _start_keyboard(self):
        proc = self.spawn([self.keyboard_program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.keyboard = proc
        self.keyboard_lines = LineLog()
        self.keyboard_lines.read_from(proc.stdout)
        self.keyboard_lines.wait_match(lambda line: line == "ready", 0, DEFAULT_TIMEOUT,
                                       lambda: "the lab keyboard did not start")

    def close(self):
        self.stop_all()
        shutil.rmtree(self.root, ignore_errors=True)

    def start_bus(self):
        """A private session bus: the address it prints is the one every later process uses."""
        from waiting import read_line
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                         stdout=subprocess.PIPE)
        address = read_line(bus.stdout.fileno(), DEFAULT_TIMEOUT)
        if not address:
            raise Failure("dbus-daemon printed no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    # --- the keyboard and the windows ----------------------------------------------------
    def keys(self, *lines):
        """Each line to the lab keyboard ("key ctrl+alt+v", "type abc"), each waited for."""
        for line in lines:
            mark = self.keyboard_lines.count()
            self.keyboard.stdin.write((line + "\n").encode())
            self.keyboard.stdin.flush()
            self.keyboard_lines.wait_match(lambda l: l == "done", mark, DEFAULT_TIMEOUT,
                                           lambda: f"the lab keyboard did not type {line!r}")

    def swaymsg(self, *args):
        r = self.run(["swaymsg", *args])
        if r.returncode != 0:
            raise Failure(f"swaymsg {' '.join(args)}: {r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
        return r.stdout.decode()

    def windows(self):
        """Every window of the tree: dicts with name, focused, rect, shell, floating."""
        found = []

        def walk(node, floating):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(dict(name=node.get("name"), focused=node.get("focused"), rect=node.get("rect"),
                                  shell=node.get("shell"), floating=floating, visible=node.get("visible")))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(json.loads(self.swaymsg("-t", "get_tree", "-r")), False)
        return found

    def window(self, name, timeout=DEFAULT_TIMEOUT):
        try:
            return wait_for(lambda: next((w for w in self.windows() if w["name"] == name), None),
                            f"the window {name!r}", timeout)
        except Failure as failure:
            raise Failure(f"{failure}; the windows: {self.windows()}")

    def focused(self):
        return next((w["name"] for w in self.windows() if w["focused"]), None)

    def focus(self, name):
        self.swaymsg(f'[title="^{name}$"] focus')
        wait_for(lambda: self.focused() == name, f"the focus in {name!r}")

    def wl_copy(self, text):
        # wl-copy leaves a child serving the copy, holding whatever output it was given.
        status = subprocess.run(self._argv(["wl-copy", "--", text]), env=self.env, timeout=DEFAULT_TIMEOUT,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        if status != 0:
            raise Failure(f"wl-copy {text!r}: status {status}")

    def xclip(self, data, name="clip"):
        path = self.file(name, data)
        return self.spawn(["xclip", "-quiet", "-selection", "clipboard", path])
