#!/usr/bin/python3
"""Screenshots of the settings page for looking at: both layouts, light and dark, English
and Spanish, at scale 1 and 2, and the card list in Spanish; the sync card while syncing,
and the passphrase dialog at start.

    prefsshots.py OUTDIR [--build build/default] [--only NAME]
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshots import main, shoot  # noqa: E402
from waiting import wait_for  # noqa: E402

SHOTS = {
    # name: placement, dark, language, scale, screen size, what
    "settings-right-light-en": ("right", False, "en", 1, "1280x800", "settings"),
    "settings-right-dark-es": ("right", True, "es", 1, "1280x800", "settings"),
    "settings-bottom-light-en": ("bottom", False, "en", 1, "1920x1080", "settings"),
    "settings-bottom-dark-es": ("bottom", True, "es", 1, "1920x1080", "settings"),
    "settings-bottom-light-en-narrow": ("bottom", False, "en", 1, "1366x768", "settings"),
    "settings-bottom-light-en-1280": ("bottom", False, "en", 1, "1280x720", "settings"),
    "settings-bottom-dark-es-1280": ("bottom", True, "es", 1, "1280x720", "settings"),
    "settings-right-light-es-x2": ("right", False, "es", 2, "2560x1600", "settings"),
    "settings-bottom-dark-en-x2": ("bottom", True, "en", 2, "3840x2160", "settings"),
    "popup-right-light-en": ("right", False, "en", 1, "1280x800", "popup"),
    "popup-bottom-dark-es": ("bottom", True, "es", 1, "1280x720", "popup"),
    "list-right-light-es": ("right", False, "es", 1, "1280x800", "list"),
    "list-bottom-dark-es": ("bottom", True, "es", 1, "1920x1080", "list"),
    "sync-ask-light-en": ("right", False, "en", 1, "1280x800", "ask"),
    "sync-ask-dark-es": ("right", True, "es", 1, "1280x800", "ask"),
    "sync-ask-dark-en-x2": ("right", True, "en", 2, "2560x1600", "ask"),
    "sync-ask-light-es-x2": ("right", False, "es", 2, "2560x1600", "ask"),
    "sync-right-light-en": ("right", False, "en", 1, "1280x800", "sync"),
    "sync-right-dark-es": ("right", True, "es", 1, "1280x800", "sync"),
    "sync-bottom-dark-en": ("bottom", True, "en", 1, "1920x1080", "sync"),
    "sync-right-dark-en-x2": ("right", True, "en", 2, "2560x1600", "sync"),
    "sync-bottom-light-es-x2": ("bottom", False, "es", 2, "3840x2160", "sync"),
}

SETTINGS = {
    "maxItems": 300,
    "excludedApps": [{"name": "Terminal", "id": "org.example.terminal"}, {"path": "/usr/bin/keepassxc"}],
}


def open_settings(d, p):
    window = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")
    mark = p.count()
    d.xdotool("key", "ctrl+comma")
    p.wait_line("vellumbox: settings page open", start=mark)


def open_popup(d, p):
    """The Position list's pop-up, over the settings page."""
    open_settings(d, p)
    d.xdotool("key", "--delay", "60", "shift+Tab", "shift+Tab", "alt+Down")


# The passphrase dialog's title in each language.
ASK_TITLE = {"en": "Sync passphrase", "es": "Frase de sincronización"}


def ask(d, p, language):
    """The passphrase dialog at start: no keyring on this session's bus holds it."""
    d.window(ASK_TITLE[language])


def sync_running(d, p, language):
    """The passphrase typed in the dialog, the folder made, then the page over it."""
    dialog = d.window(ASK_TITLE[language])
    d.xdotool("windowactivate", "--sync", dialog)
    d.xdotool("type", "--delay", "20", "correct horse battery")
    mark = p.count()
    d.xdotool("key", "Return")
    p.wait_line("creating a history", start=mark)
    # This session's keyring has no collection to keep it in: its prompt to make one is
    # given up at the keyring's deadline.
    p.wait_line("no keyring took the passphrase", start=mark)
    d.xdotool("key", "ctrl+alt+v")
    open_settings(d, p)
    # Into sight: the page scrolls to the focused control.
    d.xdotool("key", "--delay", "60", *["Tab"] * 10)


def take(name, path, build, count):
    placement, dark, language, scale, size, what = SHOTS[name]
    settings = dict(SETTINGS, placement=placement, language=language)
    if what in ("ask", "sync"):
        folder = tempfile.mkdtemp(prefix="vellumbox-shots-sync-")
        settings.update(syncEnabled=True, syncFolder=folder)
    shoot(path, build, size, dark, scale, settings, count,
          then={"settings": open_settings, "popup": open_popup,
                "ask": lambda d, p: ask(d, p, language),
                "sync": lambda d, p: sync_running(d, p, language)}.get(what))
    if what in ("ask", "sync"):
        shutil.rmtree(folder)


if __name__ == "__main__":
    main(SHOTS, take, count=30)
