#!/usr/bin/env python3
"""The Windows setup program under Wine, as a user runs it from a script: a silent
installation, a start of the installed program, a copy it records, and a silent uninstall,
which must stop the running program through its ordinary quit (the history is written)
and then remove everything it installed but the history.

Runs inside scripts/with-wine (its prefix, Xvfb and server). Usage:
  setup.py --setup vellumbox-<version>-setup.exe --version <version>"""

import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

WINE = "/usr/lib/wine/wine64"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumbox"
TIMEOUT = 60


def wine(*args, check=True, **kwargs):
    return subprocess.run([WINE, *args], check=check, capture_output=True, text=True, timeout=TIMEOUT, **kwargs)


def unix_path(windows_path):
    return wine("winepath", "-u", windows_path).stdout.strip()


def folder(variable):
    """A folder of the Wine user's, as a Unix path (%LOCALAPPDATA%, %APPDATA%)."""
    return unix_path(wine("cmd", "/c", "echo", f"%{variable}%").stdout.strip())


def registry_values(key):
    """{name: value} of a registry key, or None when it does not exist."""
    result = wine("reg", "query", key, check=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


class Program:
    """The installed program, its standard error collected line by line."""

    def __init__(self, exe):
        env = dict(os.environ)
        # Wine hands WINEQT_* on to Windows programs as QT_*.
        env["WINEQT_LOGGING_RULES"] = "vellumbox.trace.debug=true"
        self.proc = subprocess.Popen([WINE, exe], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                     errors="replace", env=env)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip("\r\n"))

    def has(self, text):
        return any(text in line for line in self.lines)

    def log(self):
        return "\n".join(self.lines)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--setup", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    check(os.path.isfile(args.setup), f"{args.setup} is missing: build it with make windows-installer")

    install_dir = os.path.join(folder("LOCALAPPDATA"), "Programs", "Vellumbox")
    exe = os.path.join(install_dir, "vellumbox.exe")
    shortcut = os.path.join(folder("APPDATA"), "Microsoft", "Windows", "Start Menu", "Programs", "Vellumbox.lnk")
    history = os.path.join(folder("APPDATA"), "Vellumbox", "history", "items.json")
    # A first attempt that failed half-way (the test is run once more then) leaves its
    # installation and perhaps its program behind: both go, so this attempt starts clean.
    wine("taskkill", "/F", "/IM", "vellumbox.exe", check=False)
    if os.path.exists(install_dir):
        print(f"setup: removing what an earlier attempt left in {install_dir}", file=sys.stderr)
        shutil.rmtree(install_dir, ignore_errors=True)
        wine("reg", "delete", UNINSTALL_KEY, "/f", check=False)
    check(not os.path.exists(install_dir), f"{install_dir} exists before the installation")

    # Silent installation, as the current user.
    wine(args.setup, "/S")
    check(os.path.isfile(exe), "the program was not installed")
    check(os.path.isfile(os.path.join(install_dir, "uninstall.exe")), "no uninstaller")
    check(os.path.isfile(shortcut), "no Start-menu shortcut")
    entry = registry_values(UNINSTALL_KEY)
    check(entry is not None, "no entry under the user's Uninstall key")
    windows_dir = wine("winepath", "-w", install_dir).stdout.strip()
    expected = {
        "DisplayName": "Vellumbox",
        "DisplayVersion": args.version,
        "DisplayIcon": windows_dir + r"\vellumbox.exe,0",
        "InstallLocation": windows_dir,
        "UninstallString": f'"{windows_dir}\\uninstall.exe"',
        "QuietUninstallString": f'"{windows_dir}\\uninstall.exe" /S',
    }
    for name, value in expected.items():
        check(entry.get(name) == value, f"{name} is {entry.get(name)!r}, not {value!r}")
    check(entry.get("Publisher"), "no Publisher")
    size_kb = int(entry.get("EstimatedSize", "0"), 0)
    check(size_kb >= os.path.getsize(exe) // 1024, f"EstimatedSize {size_kb} KB is less than the program")

    # The installed program starts and records a copy made by an X11 program.
    program = Program(exe)
    try:
        wait_for(lambda: program.has("vellumbox: ready") or program.proc.poll() is not None,
                 "the installed program to be ready")
        check(program.proc.poll() is None,
              f"the installed program ended with {program.proc.returncode} before it was ready")
        text = "copied before the uninstall"
        subprocess.run(["xclip", "-selection", "clipboard"], input=text, text=True, check=True, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: program.has("vellumbox: history changed"), "the copy to be recorded")

        # The silent uninstall stops it; its quit writes the history.
        wine(os.path.join(install_dir, "uninstall.exe"), "/S")
        program.proc.wait(timeout=TIMEOUT)
        check(program.proc.returncode == 0, f"the program ended with {program.proc.returncode}")
    except BaseException:
        print(program.log(), file=sys.stderr)
        raise
    finally:
        if program.proc.poll() is None:
            program.proc.kill()

    # The uninstaller runs on from a copy of itself: wait for its work to be done.
    wait_for(lambda: not os.path.exists(install_dir), "the installation folder to be removed")
    check(not os.path.exists(shortcut), "the Start-menu shortcut was left")
    wait_for(lambda: registry_values(UNINSTALL_KEY) is None, "the Uninstall entry to be removed")
    check(os.path.isfile(history), "the history was not kept")
    with open(history, encoding="utf-8") as f:
        check(text in f.read(), "the copy made before the uninstall is not in the history")
    print("setup: installed, started, recorded a copy, uninstalled; the history stays")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print(f"setup: {e}", file=sys.stderr)
        sys.exit(1)
