"""The processes under test on a Desktop: the program itself, its log collected line by
line, and the paste target it types into."""

import json
import os
import signal
import subprocess
import time

from waiting import DEFAULT_TIMEOUT, LineLog, wait_for


def texts(items):
    """The texts of history items, in order ("" for an item without one)."""
    return [i.get("text", "") for i in items]


class Program(LineLog):
    """The program under test; its log is its standard error."""

    def __init__(self, desktop, binary):
        super().__init__()
        self.desktop = desktop
        self.binary = binary
        self.proc = None
        self.data_dir = os.path.join(desktop.env["XDG_DATA_HOME"], "Vellumbox")
        self.history = os.path.join(self.data_dir, "history")

    def start(self, wait_ready=True, env=None, args=()):
        self.proc = self.desktop.spawn([self.binary, *args], stderr=subprocess.PIPE, env=env or self.desktop.env)
        self.started = time.monotonic()
        self.read_from(self.proc.stderr)
        if wait_ready:
            self.wait_line("vellumbox: ready")
        return self

    def wait_line(self, text, start=0, timeout=DEFAULT_TIMEOUT):
        """Waits for a log line containing text at index start or later; returns (index, time)."""
        i = self.wait_match(lambda line: text in line, start, timeout,
                            lambda: f"timed out waiting for log line {text!r}; log so far:\n" + self.log())
        return i, self.lines[i][0]

    def log(self):
        return "\n".join(self.since(0))

    def open_tray_menu(self):
        """Right-clicks the tray icon; returns the menu as the program logs it."""
        d = self.desktop
        icon = wait_for(d.tray_icon, "the tray icon")
        # The last menu first has to be gone.
        visible = lambda: set(d.windows("--onlyvisible", "--classname", "vellumbox"))
        wait_for(lambda: not (getattr(self, "_menu_windows", set()) & visible()), "the last tray menu to close")
        before = visible()
        # Two presses within the toolkit's double-click time (400 ms) make a double
        # click, which opens no menu.
        time.sleep(max(0.0, getattr(self, "_last_click", 0.0) + 0.5 - time.monotonic()))
        mark = self.count()
        d.xdotool("mousemove", "--window", icon, "8", "8", "click", "3")
        self._last_click = time.monotonic()
        index, _ = self.wait_line("vellumbox: tray menu: ", start=mark)
        self._menu_windows = wait_for(lambda: visible() - before, "the tray menu's window")
        return self.lines[index][1].split("vellumbox: tray menu: ", 1)[1].split(" | ")

    def choose_from_tray(self, position):
        """Opens the menu and activates its item at position (1-based, separators skipped)."""
        menu = self.open_tray_menu()
        self.desktop.xdotool("key", "--delay", "40", *(["Down"] * position), "Return")
        return menu

    # --- its files ---------------------------------------------------------------------
    def write_settings(self, **values):
        """Writes "settings.json" before a start."""
        os.makedirs(self.data_dir, mode=0o700, exist_ok=True)
        with open(os.path.join(self.data_dir, "settings.json"), "w") as f:
            json.dump(values, f)

    def setting(self, key):
        """A value from "settings.json" as saved now; None when absent."""
        try:
            with open(os.path.join(self.data_dir, "settings.json")) as f:
                return json.load(f).get(key)
        except FileNotFoundError:
            return None

    def items(self):
        """The saved history, or None while "items.json" does not exist."""
        try:
            with open(os.path.join(self.history, "items.json"), "rb") as f:
                return json.loads(f.read()) or []
        except FileNotFoundError:
            return None

    def wait_items(self, fact, what, timeout=DEFAULT_TIMEOUT):
        # Wrapped, so that an empty history is a fact like any other.
        return wait_for(lambda: (lambda items: (items,) if items is not None and fact(items) else None)(self.items()),
                        what, timeout)[0]

    # --- its end -----------------------------------------------------------------------
    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end and its whole log to be read; returns its status."""
        status = self.proc.wait(timeout)
        self.finish_reading(timeout)
        return status

    def terminate(self, sig=signal.SIGTERM):
        return self.desktop.stop(self.proc, sig)


class Target(LineLog):
    """The paste target (pastetarget): a line edit of another program reporting, line by line,
    the keys it receives, its text and what each Ctrl+V found on the clipboard."""

    def __init__(self, desktop, binary, title="paste target"):
        super().__init__()
        self.proc = desktop.spawn([binary, title], stdout=subprocess.PIPE)
        self.read_from(self.proc.stdout)
        _, line = self.wait("ready ")
        self.window = line.split()[1]

    def wait(self, prefix, start=0, timeout=DEFAULT_TIMEOUT):
        """The first line at index start or later beginning with prefix: (time, text)."""
        i = self.wait_match(lambda line: line.startswith(prefix), start, timeout,
                            lambda: f"the target never reported {prefix!r}; it reported:\n"
                            + "\n".join(self.since(0)))
        return self.lines[i]
