"""A private X desktop for end-to-end runs of the real program.

Everything lives in a temporary folder (HOME, XDG_*), the session bus is disabled before any
Qt process starts, Xvfb takes a free display and reports readiness (-displayfd), openbox gives the
_NET_ACTIVE_WINDOW the program needs, every wait is on a fact with a timeout, and every
process started here is stopped by its PID, newest first, however the run ends.
"""

import ctypes
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import zlib

from waiting import DEFAULT_TIMEOUT, Failure, LineLog, read_line, wait_for
from xlib import selection_owner

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A harness killed outright (a CTest timeout) must not leave an X server behind.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def png(width, height, rgb=(200, 30, 30)):
    """A small opaque PNG to copy, written by hand so the test needs no imaging module."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class Processes:
    """The processes a run starts, with its environment (env); every one is stopped by its
    PID, newest first, by stop_all. A subclass may run them another way (_argv)."""

    def __init__(self):
        self.procs = []
        self.env = {}

    def _argv(self, argv):
        return list(argv)

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(self._argv(argv), preexec_fn=_die_with_parent, **kwargs)
        self.procs.append(proc)
        return proc

    def stop(self, proc, sig=signal.SIGTERM, grace=2.0):
        if proc.poll() is None:
            proc.send_signal(sig)
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return proc.returncode

    def run(self, argv, timeout=DEFAULT_TIMEOUT, env=None, **kwargs):
        return subprocess.run(self._argv(argv), env=env or self.env, timeout=timeout, capture_output=True, **kwargs)

    def stop_all(self):
        for proc in reversed(self.procs):
            self.stop(proc)
        self.procs.clear()


class Desktop(Processes):
    def __init__(self, window_manager=True, tray=False, notifications=False, bus=False, sni=False,
                 keyring=False, size="1280x800"):
        self.window_manager = window_manager
        self.size = size
        self.tray = tray
        self.notifications = notifications
        self.sni = sni
        self.keyring = keyring
        self.bus = bus or notifications or sni or keyring
        super().__init__()
        self.root = tempfile.mkdtemp(prefix="vellumbox-e2e-")
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "run")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        # Nothing of the desktop the tests are run from, a Wayland compositor included.
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND_"))}
        env.update(
            DBUS_SESSION_BUS_ADDRESS="disabled:",
            QT_QPA_PLATFORM="xcb",
            HOME=home,
            XDG_RUNTIME_DIR=runtime,
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CONFIG_HOME=os.path.join(home, "config"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
            QT_LOGGING_RULES="vellumbox.trace.debug=true",
        )
        self.env = env
        self.display = None

    # --- set-up and tear-down ----------------------------------------------------------
    def __enter__(self):
        signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(SystemExit(143)))
        try:
            self._start_x()
            if self.window_manager:
                self._start_wm()
            if self.bus:
                self._start_bus()
            if self.keyring:
                self._start_keyring()
            if self.notifications:
                self._start_dunst()
            if self.tray:
                self.start_tray()
            if self.sni:
                self.start_sni_host()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_x(self):
        # Xvfb's own choice of display (-displayfd alone) skips the lock file and raced
        # under parallel runs; an explicit display takes /tmp/.XN-lock atomically, so a
        # clash just means trying the next number.
        first = random.randrange(100, 900)
        for number in range(first, first + 50):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            log = open(os.path.join(self.root, "xvfb.log"), "ab")
            proc = self.spawn(["Xvfb", f":{number}", "-screen", "0", f"{self.size}x24", "-nolisten", "tcp",
                               "-noreset", "-displayfd", str(write_end)], pass_fds=[write_end],
                              stdout=log, stderr=log)
            log.close()
            os.close(write_end)
            try:
                reported = read_line(read_end, DEFAULT_TIMEOUT)
            finally:
                os.close(read_end)
            if reported == str(number):
                self.xvfb = proc
                self.display = f":{number}"
                self.env["DISPLAY"] = self.display
                return
            self.stop(proc)
            self.procs.remove(proc)
        raise Failure("no free X display")

    def _start_wm(self):
        log = open(os.path.join(self.root, "openbox.log"), "wb")
        wm = self.spawn(["openbox", "--sm-disable"], stdout=log, stderr=log)
        log.close()

        def up():
            if wm.poll() is not None:
                with open(os.path.join(self.root, "openbox.log"), "rb") as f, \
                        open(os.path.join(self.root, "xvfb.log"), "rb") as x:
                    raise Failure(f"openbox ended with status {wm.returncode}: {f.read().decode(errors='replace')}"
                                  f"Xvfb {self.display} status {self.xvfb.poll()}: {x.read().decode(errors='replace')}")
            return b"window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
        wait_for(up, "openbox")

    def _start_bus(self):
        # A private session bus: the address it prints is the one every later process uses.
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                         stdout=subprocess.PIPE)
        address = read_line(bus.stdout.fileno(), DEFAULT_TIMEOUT)
        if not address:
            raise Failure("dbus-daemon printed no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def bus_name_owned(self, name):
        r = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                      "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
        return b"boolean true" in r.stdout

    def _start_keyring(self):
        # An unlocked login keyring, made from the empty home by the daemon's first start.
        proc = self.spawn(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                          stdin=subprocess.PIPE)
        proc.stdin.write(b"login password")
        proc.stdin.close()
        wait_for(lambda: self.bus_name_owned("org.freedesktop.secrets"), "the Secret Service")

    def store_passphrase(self, folder, passphrase):
        """Puts a sync folder's passphrase in the keyring, as the program would keep it."""
        r = self.run(["secret-tool", "store", "--label=Vellumbox sync passphrase", "folder", folder],
                     input=passphrase.encode())
        if r.returncode != 0:
            raise Failure(f"secret-tool store: {r.stderr.decode(errors='replace')}")

    def stored_passphrase(self, folder):
        return self.run(["secret-tool", "lookup", "folder", folder]).stdout.decode()

    def _start_dunst(self):
        config = self.file("dunstrc", "[global]\n    show_age_threshold = -1\n")
        log = open(os.path.join(self.root, "dunst.log"), "wb")
        self.dunst = self.spawn(["dunst", "-config", config], stdout=log, stderr=log)
        log.close()
        wait_for(lambda: self.bus_name_owned("org.freedesktop.Notifications"), "dunst on the bus")

    def notifications_history(self):
        """What dunst has shown and since closed or still shows, newest first."""
        shown = self.run(["dunstctl", "history"])
        if shown.returncode != 0:
            raise Failure(f"dunstctl history: {shown.stderr!r}")
        return [{k: v.get("data") for k, v in n.items()} for n in json.loads(shown.stdout)["data"][0]]

    def notifications_count(self, which="displayed"):
        return int(self.run(["dunstctl", "count", which]).stdout.strip() or 0)

    def start_tray(self):
        log = open(os.path.join(self.root, "trayer.log"), "wb")
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                    "--SetDockType", "true", "--transparent", "false"], stdout=log, stderr=log)
        log.close()
        wait_for(lambda: selection_owner(self.display, "_NET_SYSTEM_TRAY_S0"), "the tray host")

    def start_sni_host(self):
        # A tray over D-Bus (StatusNotifierItem) instead of XEmbed; its lines name the items.
        host = os.path.join(os.path.dirname(os.path.abspath(__file__)), "snihost.py")
        proc = self.spawn(["/usr/bin/python3", host], stdout=subprocess.PIPE)
        self.sni_host = LineLog()
        self.sni_host.read_from(proc.stdout)
        self.sni_host.wait_match(lambda line: line == "ready", 0, DEFAULT_TIMEOUT,
                                 lambda: f"the StatusNotifierItem host did not start: {self.sni_host.since(0)}")

    def portal(self, program, scheme):
        """The settings portal's appearance (1 dark, 2 light, 0 none) on the session bus,
        played by program; write a number to its stdin to switch."""
        proc = self.spawn([program, str(scheme)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if proc.stdout.readline().decode().strip() != "ready":
            raise Failure("the portal stand-in did not start")
        return proc

    # --- displays ------------------------------------------------------------------------
    def monitors(self, *geometries):
        """Splits the screen into monitors, each "WxH+X+Y"."""
        for n, g in enumerate(geometries):
            size, x, y = g.replace("+", " ").split()
            w, h = size.split("x")
            spec = f"{w}/{int(w) // 4}x{h}/{int(h) // 4}+{x}+{y}"
            r = self.run(["xrandr", "--setmonitor", f"M{n}", spec, "none"])
            if r.returncode != 0:
                raise Failure(f"xrandr --setmonitor: {r.stderr.decode()}")

    def dock(self, edge, width, height):
        """A dock (trayer) along the bottom or top edge, at the right end, reserving height."""
        self.spawn(["trayer", "--edge", edge, "--align", "right", "--widthtype", "pixel", "--width", str(width),
                    "--heighttype", "pixel", "--height", str(height), "--SetDockType", "true",
                    "--SetPartialStrut", "true", "--transparent", "false"])
        # trayer may publish a first strut before it has moved to the right end: wait for
        # the one whose range starts where the dock ends up.
        root = self.run(["xwininfo", "-root"]).stdout.decode()
        screen_width = int(re.search(r"Width: (\d+)", root).group(1))
        start = 10 if edge == "bottom" else 8

        def placed():
            for w in self.windows("--class", "trayer"):
                out = self.run(["xprop", "-id", w, "_NET_WM_STRUT_PARTIAL"]).stdout.decode()
                if "=" not in out:
                    continue
                values = [int(v) for v in out.split("=", 1)[1].split(",")]
                if len(values) == 12 and values[start] == screen_width - width:
                    return True
            return False

        wait_for(placed, "the dock's struts")

    def compositor(self):
        self.spawn(["xcompmgr"])
        wait_for(lambda: selection_owner(self.display, "_NET_WM_CM_S0"), "xcompmgr")

    def screenshot(self, path):
        r = self.run(["import", "-window", "root", path], timeout=30)
        if r.returncode != 0:
            raise Failure(f"import: {r.stderr.decode()}")
        return path

    def pixel(self, path, x, y):
        """The colour of one pixel of a PNG as "#rrggbb"."""
        out = self.run(["convert", path, "-format", f"%[hex:p{{{x},{y}}}]", "info:-"]).stdout.decode().strip()
        return "#" + out[:6].lower()

    # --- windows and keys --------------------------------------------------------------
    def xdotool(self, *args, timeout=DEFAULT_TIMEOUT):
        r = self.run(["xdotool", *map(str, args)], timeout=timeout)
        if r.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))}: {r.stderr.decode(errors='replace')}")
        return r.stdout.decode()

    def windows(self, *search):
        r = self.run(["xdotool", "search", *search])
        return r.stdout.decode().split()

    def active_window(self):
        r = self.run(["xdotool", "getactivewindow"])
        return r.stdout.decode().strip()

    def window(self, name, timeout=DEFAULT_TIMEOUT):
        """The id of the visible window of that exact name."""
        found = wait_for(lambda: self.windows("--onlyvisible", "--name", f"^{name}$"), f"the window {name!r}", timeout)
        return found[0]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.run(["xwininfo", "-id", window]).stdout.decode()
        value = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in out.splitlines() if ":" in line)}
        return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]),
                int(value["Width"]), int(value["Height"]))

    def tray_icon(self):
        """The program's icon window inside the tray host, once it is there."""
        for w in self.windows("--onlyvisible", "--classname", "vellumbox"):
            geometry = self.run(["xdotool", "getwindowgeometry", w]).stdout.decode()
            if "Geometry: 22x22" in geometry or "Geometry: 24x24" in geometry:
                return w
        return None

    def close(self):
        self.stop_all()
        shutil.rmtree(self.root, ignore_errors=True)

    # --- the clipboard -----------------------------------------------------------------
    def file(self, name, data):
        path = os.path.join(self.root, name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return path

    def xclip(self, data, target=None, name="clip"):
        """Sets the clipboard with xclip; it stays until another owner replaces it."""
        path = self.file(name, data)
        argv = ["xclip", "-quiet", "-selection", "clipboard"]
        if target:
            argv += ["-t", target]
        return self.spawn(argv + [path])

    def helper(self, program, text, html=None, markers=()):
        argv = [program, text]
        if html is not None:
            argv += ["--html", html]
        for m in markers:
            argv += ["--marker", m]
        proc = self.spawn(argv, stdout=subprocess.PIPE)
        line = proc.stdout.readline().decode().strip()
        if line != "ready":
            raise Failure(f"clipboard helper did not take the clipboard: {line!r}")
        return proc
