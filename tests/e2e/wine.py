"""A Wine session on a private X desktop, for end-to-end runs of the Windows program.

The prefix lives in the build tree and is made once (without a display: made on one, it
stalls at the first clipboard call). Each run has its own Xvfb, openbox and wineserver for
that prefix, so runs of different prefixes never meet; runs of one prefix take turns (a
lock file beside it). By default every Windows process runs inside Wine's virtual desktop
(the closest to a Windows desktop: Wine's own taskbar, tray and focus); virtual=False puts
its windows straight on the X desktop, managed by openbox, with the X tray (trayer) when
tray is set.
"""

import fcntl
import glob
import os
import shutil
import subprocess

from harness import Desktop
from program import Program
from waiting import DEFAULT_TIMEOUT, Failure, wait_for

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
SIZE = "1280x800"
EXPLORER = r"HKCU\Software\Wine\Explorer"


def wine_environment(prefix):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "DBUS_", "WINE"))}
    env.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
               # Wine links the prefix's user folders into HOME: keep that beside the prefix.
               HOME=prefix + "-home", DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("DISPLAY", None)
    return env


def make_prefix(prefix):
    """Creates the prefix once; returns at once when it is there."""
    if os.path.exists(os.path.join(prefix, ".vellumbox-ready")):
        return
    shutil.rmtree(prefix, ignore_errors=True)
    env = wine_environment(prefix)
    os.makedirs(env["HOME"], exist_ok=True)

    def run(*argv):
        subprocess.run([WINE, *argv], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    run("wineboot", "-i")
    subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
    # Shell icons need the .exe file type; the trace log is off unless the environment asks
    # (Wine hands no QT_ variable of the host on).
    run("reg", "add", r"HKCR\.exe", "/ve", "/d", "exefile", "/f")
    # A crash ends the process, as on Windows without a debugger, instead of waiting in
    # Wine's debugger until the case's time is up.
    run("reg", "delete", r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "/v", "Debugger", "/f")
    run("reg", "add", r"HKCU\Environment", "/v", "QT_LOGGING_RULES", "/d", "vellumbox.trace.debug=true", "/f")
    subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
    open(os.path.join(prefix, ".vellumbox-ready"), "w").close()


class WineDesktop(Desktop):
    def __init__(self, prefix, virtual=True, **options):
        super().__init__(**options)
        self.prefix = os.path.abspath(prefix)
        self.virtual = virtual
        self.env.update(wine_environment(self.prefix))
        self.server_up = False
        self._lock = None
        self.programs = []  # every WineProgram made on this desktop, for the log of a failure

    def __enter__(self):
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        self._lock = open(self.prefix + ".lock", "w")
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        try:
            make_prefix(self.prefix)
            super().__enter__()
            self.start_server()
            # The session's first program starts its services, which keep the standard
            # handles they inherit: this one's lead nowhere. The desktop is chosen before
            # any window exists.
            if self.virtual:
                self.quiet("reg", "add", EXPLORER, "/v", "Desktop", "/d", "Default", "/f")
                self.quiet("reg", "add", EXPLORER + r"\Desktops", "/v", "Default", "/d", SIZE, "/f")
            else:
                self.quiet("reg", "delete", EXPLORER, "/v", "Desktop", "/f")
            # What a run before left: the login entry and the data folders.
            self.quiet("reg", "delete", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run", "/v", "vellumbox", "/f")
            for leftover in ("Roaming", "Local"):
                shutil.rmtree(os.path.join(self.user_folder(), "AppData", leftover, "Vellumbox"), ignore_errors=True)
        except BaseException:
            self.close()
            raise
        return self

    def start_server(self):
        # A persistent server, so that the session's processes do not wait for it to start.
        subprocess.run([WINESERVER, "-p"], env=self.env, timeout=DEFAULT_TIMEOUT, check=True)
        self.server_up = True

    def stop_server(self):
        """Ends every process of the session at once, as a crash of the session would."""
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=DEFAULT_TIMEOUT)
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=DEFAULT_TIMEOUT)
        self.server_up = False

    def close(self):
        if self.server_up:
            self.stop_server()
        super().close()
        if self._lock:
            self._lock.close()
            self._lock = None

    # --- Windows processes -------------------------------------------------------------
    def wine(self, *argv, timeout=DEFAULT_TIMEOUT):
        """Runs a Windows program to its end; returns (status, its output with LF lines)."""
        r = self.run([WINE, *map(str, argv)], timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def quiet(self, *argv, timeout=60):
        """Runs a Windows program to its end with no output; returns its status."""
        return subprocess.run([WINE, *map(str, argv)], env=self.env, timeout=timeout, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def reg(self, *argv):
        return self.wine("reg", *argv)

    def registry_value(self, key, name):
        """A value's data as "reg query" shows it; None when it does not exist."""
        status, out = self.reg("query", key, "/v", name)
        if status != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[2]
        return None

    def user_folder(self):
        users = [u for u in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        if len(users) != 1:
            raise Failure(f"the prefix's users: {users}")
        return users[0]

    def windows_list(self, helper):
        """The visible top-level windows: dicts of hwnd, pid, x, y, w, h, exstyle, cls, title;
        and the foreground window's handle."""
        status, out = self.wine(helper, "windows")
        found, foreground = [], None
        for line in out.splitlines():
            if line.startswith("foreground "):
                foreground = line.split()[1]
                continue
            head, _, title = line.partition("\t")
            fields = head.split(None, 7)
            if len(fields) == 8:
                hwnd, pid, x, y, w, h, exstyle, cls = fields
                found.append(dict(hwnd=hwnd, pid=int(pid), x=int(x), y=int(y), w=int(w), h=int(h),
                                  exstyle=int(exstyle, 16), cls=cls, title=title))
        return found, foreground

    def window_titled(self, helper, title, timeout=DEFAULT_TIMEOUT):
        return wait_for(lambda: next((w for w in self.windows_list(helper)[0] if w["title"] == title), None),
                        f"the window {title!r}", timeout)

    def foreground(self, helper):
        return self.windows_list(helper)[1]


class WineProgram(Program):
    """The Windows program under Wine; its data folder is %APPDATA%\\Vellumbox."""

    def __init__(self, desktop, binary):
        super().__init__(desktop, binary)
        desktop.programs.append(self)
        self.data_dir = os.path.join(desktop.user_folder(), "AppData", "Roaming", "Vellumbox")
        self.history = os.path.join(self.data_dir, "history")

    def start(self, wait_ready=True, env=None, args=()):
        real = self.binary
        self.binary = WINE
        try:
            return super().start(wait_ready, env, (real, *args))
        finally:
            self.binary = real


class Copy:
    """A copy made by the Win32 helper; it owns the clipboard until closed."""

    def __init__(self, desktop, helper, kind):
        self.proc = desktop.spawn([WINE, helper, "copy", kind], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode().strip()
        if line != "ready":
            raise Failure(f"the helper did not take the clipboard for {kind!r}: {line!r}")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(DEFAULT_TIMEOUT)
