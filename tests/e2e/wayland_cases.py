"""The program in a Wayland session (a headless sway with XWayland): every copy recorded
whatever has the focus, a copy seen through both paths recorded once, pasting into Wayland
and X windows, and the shortcut through the desktop's portal."""

import os
import subprocess

from cases import case, check
from program import Program, Target, texts
from waiting import DEFAULT_TIMEOUT, Failure, LineLog, wait_for
from waylandfilter import Filter
from waylandlab import LAB_USER

HERE = os.path.dirname(os.path.abspath(__file__))
ECHO = "vellumbox: change seen on the other path already"


class _Platform:
    """Starts a lab process on one toolkit platform: Qt's and GTK's Wayland or X one."""

    def __init__(self, lab, **env):
        self.lab = lab
        self.env = env

    def spawn(self, argv, **kwargs):
        kwargs["env"] = dict(self.lab.env, **self.env)
        return self.lab.spawn(argv, **kwargs)


def wayland_target(lab, binary, title="wayland target"):
    target = Target(_Platform(lab, QT_QPA_PLATFORM="wayland"), binary, title)
    check(lab.window(title)["shell"] == "xdg_shell", f"{title} is no Wayland window")
    return target


def x_target(lab, binary, title="x target"):
    target = Target(_Platform(lab, QT_QPA_PLATFORM="xcb"), binary, title)
    check(lab.window(title)["shell"] == "xwayland", f"{title} is no X window")
    return target


class GtkCopier(LineLog):
    """A GTK window on the Wayland platform that copies on request."""

    def __init__(self, lab, title="gtk copier"):
        super().__init__()
        proc = _Platform(lab, GDK_BACKEND="wayland").spawn(
            ["/usr/bin/python3", os.path.join(HERE, "gtkcopy.py"), title],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.proc = proc
        self.read_from(proc.stdout)
        self.wait_match(lambda l: l == "ready", 0, DEFAULT_TIMEOUT, lambda: "the GTK copier did not start")
        self.title = title

    def copy(self, text):
        mark = self.count()
        self.proc.stdin.write(f"copy {text}\n".encode())
        self.proc.stdin.flush()
        self.wait_match(lambda l: l == f"copied {text}", mark, DEFAULT_TIMEOUT, lambda: f"GTK did not copy {text!r}")


def start(lab, a, p=None):
    p = (p or Program(lab, a.program)).start()
    check(any("vellumbox: display: an X client through XWayland (QT_QPA_PLATFORM=xcb)" in l for l in p.since(0)),
          "no platform line:\n" + p.log())
    check(any("vellumbox: wayland: capture: wlr-data-control-unstable-v1 and X; paste: virtual keyboard" in l
              for l in p.since(0)), "no capabilities line:\n" + p.log())
    return p


def wait_top(p, text, what=None):
    return p.wait_items(lambda items: texts(items)[:1] == [text], what or f"the copy {text!r} on top")


@case
def wayland_capture(lab, a):
    p = start(lab, a)

    # A Wayland window has the focus: the X watcher alone would see none of these.
    wayland_target(lab, a.target)
    lab.focus("wayland target")
    burst = [f"burst {n}" for n in range(15)]
    for text in burst:
        lab.wl_copy(text)
    items = p.wait_items(lambda items: texts(items)[:len(burst)] == burst[::-1], "the whole burst, in order")
    check(len(items) == len(burst), f"{len(items)} items for {len(burst)} copies")

    gtk = GtkCopier(lab)
    lab.window(gtk.title)
    lab.focus(gtk.title)
    for text in ("gtk one", "gtk two"):
        gtk.copy(text)
        wait_top(p, text)

    # An X client's copy while a Wayland window has the focus: the X watcher's.
    lab.focus("wayland target")
    lab.xclip("from xclip", name="x1")
    wait_top(p, "from xclip")
    check(len(p.items()) == len(burst) + 3, f"history {texts(p.items())}")


@case
def wayland_both_paths(lab, a):
    p = start(lab, a)
    # With an X window focused, XWayland passes each copy to the other side: both watchers
    # see it, and it is recorded once, with the time of its first sighting.
    x_target(lab, a.target)
    lab.focus("x target")
    for copy in (lambda: lab.wl_copy("wayland side"), lambda: lab.xclip("x side", name="x2")):
        mark = p.count()
        copy()
        p.wait_line(ECHO, start=mark)
    items = p.wait_items(lambda items: texts(items) == ["x side", "wayland side"], "both copies, once each")

    # The same text copied again is a new copy, recorded again (on top, a new time).
    created = items[1]["created"]
    mark = p.count()
    lab.wl_copy("wayland side")
    p.wait_line(ECHO, start=mark)
    items = wait_top(p, "wayland side")
    check(len(items) == 2 and items[0]["created"] != created, f"history {items}")


def open_panel(lab, a, p):
    """A second launch, as a desktop's key binding runs it, shows the panel with the focus."""
    mark = p.count()
    lab.run([a.program], timeout=5)
    p.wait_line("vellumbox: panel painted", start=mark)
    wait_for(lambda: lab.focused() == "Vellumbox", "the panel to have the focus")


@case
def wayland_paste(lab, a):
    p = start(lab, a)
    for text in ("gamma three", "beta two", "alpha one"):
        lab.wl_copy(text)
        wait_top(p, text)
    for make, name in ((wayland_target, "wayland target"), (x_target, "x target")):
        target = make(lab, a.target)
        lab.focus(name)
        open_panel(lab, a, p)
        mark, tmark = p.count(), target.count()
        lab.keys("type beta", "key Return")
        try:
            target.wait("text beta two", tmark)
        except Failure as failure:
            raise Failure(f"{failure}\nthe program's log:\n" + "\n".join(p.since(mark)) + f"\nfocus: {lab.focused()}")
        p.wait_line("vellumbox: panel hidden", start=mark)
        wait_for(lambda: lab.focused() == name, f"the focus back in {name}")
        # Ctrl+V and nothing else: no Alt or Shift the shortcut left down.
        pressed = [l.split()[1:] for l in target.since(tmark) if l.startswith("press ")]
        check([mods for _, mods in pressed] == ["ctrl", "ctrl"] and pressed[-1][0] == "V", f"{name} got {pressed}")
        lab.stop(target.proc)


class Portal(LineLog):
    """The desktop's GlobalShortcuts portal (fakeshortcuts) on the lab's session bus."""

    def __init__(self, lab, binary, mode):
        super().__init__()
        self.proc = lab.spawn([binary, mode], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.read_from(self.proc.stdout)
        self.wait("ready")

    def wait(self, prefix, start=0):
        i = self.wait_match(lambda l: l.startswith(prefix), start, DEFAULT_TIMEOUT,
                            lambda: f"the portal never said {prefix!r}: {self.since(0)}")
        return self.lines[i][1]

    def activate(self):
        self.proc.stdin.write(b"activate\n")
        self.proc.stdin.flush()


@case
def wayland_portal_shortcut(lab, a):
    lab.start_bus()
    portal = Portal(lab, a.portal, "bind")
    p = start(lab, a)
    p.wait_line("vellumbox: wayland: shortcut: through the desktop's portal")
    check(portal.wait("bind ") == "bind toggle-panel CTRL+ALT+v", f"portal: {portal.since(0)}")
    token = portal.wait("session ")

    # The desktop's key shows the panel over a Wayland window, where the X grab cannot.
    wayland_target(lab, a.target)
    lab.focus("wayland target")
    mark = p.count()
    portal.activate()
    p.wait_line("vellumbox: panel painted", start=mark)
    wait_for(lambda: lab.focused() == "Vellumbox", "the panel to have the focus")

    # The next start binds again under the same session token.
    p.terminate()
    mark = portal.count()
    p = start(lab, a)
    p.wait_line("vellumbox: wayland: shortcut: through the desktop's portal")
    check(portal.wait("session ", mark) == token, f"portal: {portal.since(0)}")


@case
def wayland_portal_refused(lab, a):
    lab.start_bus()
    Portal(lab, a.portal, "refuse")
    p = start(lab, a)
    p.wait_line("vellumbox: wayland: shortcut: the X key grab, while an X window has the focus; "
                "the portal: the user declined")
    # The X grab stays: the shortcut shows the panel from an X window.
    x_target(lab, a.target)
    lab.focus("x target")
    mark = p.count()
    lab.keys("key ctrl+alt+v")
    p.wait_line("vellumbox: panel painted", start=mark)


def lab_settings(lab, p, **values):
    """settings.json before a start, readable and writable by the lab's user."""
    p.write_settings(**values)
    if lab.as_user:
        for path in (os.path.dirname(p.data_dir), p.data_dir, os.path.join(p.data_dir, "settings.json")):
            os.chown(path, LAB_USER, LAB_USER)


def panel_rect(lab):
    """The panel's place in sway's tree: (x, y, width, height)."""
    rect = lab.window("Vellumbox")["rect"]
    return rect["x"], rect["y"], rect["width"], rect["height"]


@case
def wayland_panel_place(lab, a):
    # sway centres every floating X window on mapping and on each move it asks for; the
    # panel is placed at its edge all the same, with the size it asked for, and keeps the
    # focus. The lab's output is 1280x800 with no bar: the work area is all of it.
    expected = {"right": (890, 10, 380, 780), "left": (10, 10, 380, 780), "bottom": (10, 430, 1260, 360)}
    for placement, place in expected.items():
        p = Program(lab, a.program)
        lab_settings(lab, p, placement=placement)
        p = start(lab, a, p)
        lab.wl_copy(f"{placement} item")
        wait_top(p, f"{placement} item")
        target = wayland_target(lab, a.target)
        lab.focus("wayland target")
        # Escape hides it; the next show finds the window where the first one left it, and
        # a choice pastes into the window the focus went back to.
        for keys, pasted in ((["key Escape"], None), ([f"type {placement}", "key Return"], f"{placement} item")):
            open_panel(lab, a, p)
            try:
                wait_for(lambda: panel_rect(lab) == place, f"the {placement} panel at {place}", timeout=3)
            except Failure as failure:
                raise Failure(f"{failure}: it is at {panel_rect(lab)}")
            mark, tmark = p.count(), target.count()
            lab.keys(*keys)
            p.wait_line("vellumbox: panel hidden", start=mark)
            wait_for(lambda: lab.focused() == "wayland target", "the focus back in the Wayland target")
            if pasted:
                target.wait(f"text {pasted}", tmark)
        lab.stop(target.proc)
        p.terminate()


@case
def wayland_copy_only(lab, a):
    # A compositor without a virtual keyboard (as KWin and mutter): nothing can type into a
    # Wayland window, so choosing an item only copies it and says so.
    hidden = Filter(lab.runtime, lab.env["WAYLAND_DISPLAY"], {"zwp_virtual_keyboard_manager_v1"},
                    owner=LAB_USER if lab.as_user else None)
    p = Program(lab, a.program).start(env=dict(lab.env, WAYLAND_DISPLAY=hidden.name))
    check(any("vellumbox: wayland: capture: wlr-data-control-unstable-v1 and X; "
              "paste: XTest into X windows, copy only into Wayland windows" in l for l in p.since(0)),
          "no capabilities line:\n" + p.log())
    for text in ("gamma three", "beta two", "alpha one"):
        lab.wl_copy(text)
        wait_top(p, text)
    target = wayland_target(lab, a.target)
    lab.focus("wayland target")
    open_panel(lab, a, p)
    mark, tmark = p.count(), target.count()
    lab.keys("type beta", "key Return")
    p.wait_line("vellumbox: paste: copied only, nothing can type into that window", start=mark)
    p.wait_line("vellumbox: panel hidden", start=mark)
    wait_for(lambda: lab.focused() == "wayland target", "the focus back in the Wayland target")
    wait_top(p, "beta two")
    pasted = lab.run(["wl-paste", "--no-newline"]).stdout.decode()
    check(pasted == "beta two", f"the clipboard holds {pasted!r}")
    # What the lab types now arrives after anything the program could have typed.
    lab.keys("type z")
    target.wait("text z", tmark)
    typed = [l.split()[:2] for l in target.since(tmark) if l.startswith(("press ", "text "))]
    check(typed == [["press", "Z"], ["text", "z"]], f"the target got {target.since(tmark)}")
