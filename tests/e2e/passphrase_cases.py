"""Sync's passphrase at start, in the real program: read from an unlocked Secret Service
(gnome-keyring on the test's own bus) when it holds the folder's, else asked in the small
dialog; a refused one said so and asked again; the one the folder took kept; Cancel leaves
sync off for the run."""

import os

from cases import case, check
from program import Program
from waiting import wait_for

TITLE = "Sync passphrase"


def start(d, a, folder):
    p = Program(d, a.program)
    p.write_settings(syncEnabled=True, syncFolder=folder)
    return p.start()


@case(keyring=True)
def sync_passphrase(d, a):
    folder = os.path.join(d.root, "shared")
    os.makedirs(folder)
    # Held by the keyring: no dialog, the folder made with it.
    d.store_passphrase(folder, "first passphrase")
    p = start(d, a, folder)
    p.wait_line(f"vellumbox: sync: {folder}: creating a history")
    check(not d.windows("--onlyvisible", "--name", f"^{TITLE}$"), "a dialog though the keyring held it")
    p.terminate()

    # The keyring's is wrong now: said so, asked; the one typed is taken and kept.
    d.store_passphrase(folder, "not this one")
    p = start(d, a, folder)
    p.wait_line(f"vellumbox: sync: {folder}: wrong passphrase")
    dialog = d.window(TITLE)
    d.xdotool("windowactivate", "--sync", dialog)
    d.xdotool("type", "--delay", "10", "first passphrase")
    d.xdotool("key", "Return")
    p.wait_line(f"vellumbox: sync: {folder}: joining the history there")
    wait_for(lambda: d.stored_passphrase(folder) == "first passphrase", "the passphrase kept in the keyring")
    p.terminate()

    # Not in the keyring at all, and the dialog cancelled: off for this run, and said.
    d.run(["secret-tool", "clear", "folder", folder])
    p = start(d, a, folder)
    dialog = d.window(TITLE)
    d.xdotool("windowactivate", "--sync", dialog)
    d.xdotool("key", "Escape")
    p.wait_line("vellumbox: sync: no passphrase given: sync is off until the next start")
    check("joining the history" not in p.log(), "synced without a passphrase")
    p.terminate()
