"""Choosing a card and pasting it into the window that had the focus: the keys of the list,
HTML kept or left behind, copying only, images and files, terminals and GTK fields."""

import os
import shutil
import time

from cases import case, check
from harness import png
from program import Program, Target, texts
from steps import focus_back, open_panel
from waiting import wait_for


def copy(d, p, text, **helper):
    """Copies text (with helper's options through the clipboard helper) and waits for it."""
    mark = p.count()
    if helper:
        d.helper(helper.pop("program"), text, **helper)
    else:
        d.xclip(text, name=f"copy-{len(p.lines)}")
    p.wait_items(lambda items: texts(items)[:1] == [text], f"the copy {text!r}")
    p.wait_line("vellumbox: history changed", start=mark)


def quiet(target, start, seconds=0.5):
    """Nothing typed or pasted into the target for a moment."""
    time.sleep(seconds)
    arrived = [line for line in target.since(start) if line.startswith(("text ", "press V"))]
    check(not arrived, f"the target got {arrived}")


def clipboard(d):
    return d.run(["xclip", "-o", "-selection", "clipboard"]).stdout.decode()


@case
def paste_road(d, a):
    p = Program(d, a.program).start()
    for t in ["gamma three", "beta two", "alpha one"]:
        copy(d, p, t)
    copy(d, p, "bold words", program=a.helper, html="<b>bold</b> words")
    target = Target(d, a.target)

    # Typing on the list searches; Enter pastes into the window that had the focus.
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("type", "--delay", "20", "beta")
    d.xdotool("key", "Return")
    target.wait("text beta two", tmark)
    focus_back(d, p, target, mark)
    check(texts(p.wait_items(lambda i: texts(i)[0] == "beta two", "beta two on top"))[0] == "beta two", "order")

    # The HTML goes along with Enter and stays behind with Shift+Enter.
    for keys, html in ((["key", "Return"], True), (["key", "shift+Return"], False)):
        open_panel(d, p, target)
        mark, tmark = p.count(), target.count()
        d.xdotool("type", "--delay", "20", "bold")
        d.xdotool(*keys)
        _, line = target.wait("offered ", tmark)
        check(("text/html" in line.split()[1].split(",")) == html, f"{keys}: {line}")
        _, line = target.wait("text ", tmark)
        check(line.endswith("bold words"), f"{keys}: {target.since(tmark)}")
        focus_back(d, p, target, mark)

    # Ctrl+C on the list copies without pasting (in the search field it is the field's own).
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("type", "--delay", "20", "gamma")
    d.xdotool("key", "Tab", "ctrl+c")
    focus_back(d, p, target, mark)
    quiet(target, tmark)
    check(clipboard(d) == "gamma three", f"clipboard {clipboard(d)!r}")
    p.wait_items(lambda i: texts(i)[0] == "gamma three", "gamma three on top")

    # Ctrl+3 pastes the third result: gamma, bold, beta.
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "ctrl+3")
    _, line = target.wait("text ", tmark)
    check(line.endswith("beta two"), f"Ctrl+3: {target.since(tmark)}")
    focus_back(d, p, target, mark)

    # Escape hides and gives the focus back, pasting nothing.
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "Escape")
    focus_back(d, p, target, mark)
    quiet(target, tmark)

    # Alt still held as the paste is typed: the target gets exactly Ctrl+V.
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "Return", "keydown", "alt")
    target.wait("text ", tmark)
    d.xdotool("keyup", "alt")
    presses = [line for line in target.since(tmark) if line.startswith("press V")]
    check(presses == ["press V ctrl"], f"with Alt held: {target.since(tmark)}")


@case
def paste_direct_off(d, a):
    p = Program(d, a.program)
    p.write_settings(pasteDirect=False)
    p.start()
    for t in ["one", "two"]:
        copy(d, p, t)
    target = Target(d, a.target)
    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "Down", "Return")
    focus_back(d, p, target, mark)
    quiet(target, tmark)
    check(clipboard(d) == "one", f"clipboard {clipboard(d)!r}")
    p.wait_items(lambda i: texts(i) == ["one", "two"], "one moved to the top")


@case
def paste_image_files(d, a):
    p = Program(d, a.program).start()
    mark = p.count()
    d.xclip(png(64, 48), target="image/png", name="small.png")
    p.wait_items(lambda items: len(items) == 1, "the image", timeout=20)
    paths = [d.file("report.txt", "1"), d.file("two words.txt", "2")]
    d.xclip("".join("file://" + q.replace(" ", "%20") + "\r\n" for q in paths), target="text/uri-list")
    p.wait_items(lambda items: len(items) == 2, "the file list")
    p.wait_line("vellumbox: history changed", start=mark)
    target = Target(d, a.target)

    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "Return")
    _, line = target.wait("files ", tmark)
    check(line == "files " + "|".join(paths), line)
    focus_back(d, p, target, mark)

    open_panel(d, p, target)
    mark, tmark = p.count(), target.count()
    d.xdotool("key", "Down", "Return")  # the files moved to the top; the image is second
    _, line = target.wait("image ", tmark)
    check(line == "image 64x48", line)
    focus_back(d, p, target, mark)


class Terminal:
    """A terminal emulator running cat into a file, the tty in non-canonical mode so each
    pasted byte arrives at once; window is its X window."""

    def __init__(self, d, argv, title, out):
        command = f"stty -icanon; exec cat > {out}"  # echoed, so a screenshot shows the paste
        d.spawn([a.replace("%1", title).replace("%2", command) for a in argv])
        self.out = out
        self.window = wait_for(lambda: d.windows("--onlyvisible", "--name", f"^{title}$"), title)[0]
        wait_for(lambda: os.path.exists(out), f"{title} running cat")
        d.xdotool("windowactivate", "--sync", self.window)

    def received(self):
        with open(self.out, "rb") as f:
            return f.read().decode()


TERMINALS = [
    ("xterm", ["xterm", "-geometry", "60x8+10+10", "-T", "%1", "-e", "sh", "-c", "%2"]),
    ("lxterminal", ["lxterminal", "--no-remote", "--geometry=60x8", "-t", "%1", "--command=sh -c '%2'"]),
]


@case
def paste_terminals(d, a):
    """Enter pastes into terminals (which take Ctrl+V as a character) and into GTK and Qt
    line edits alike, and no paste adds a history item."""
    p = Program(d, a.program).start()
    for t in ["into a Qt field", "into a GTK field", "into lxterminal", "into xterm"]:
        copy(d, p, t)
    count = len(p.items())

    for name, argv in TERMINALS:
        if not shutil.which(argv[0]):
            continue
        term = Terminal(d, argv, f"{name} target", d.file(f"{name}.out", ""))
        open_panel(d, p, term)
        mark = p.count()
        d.xdotool("type", "--delay", "20", name)
        d.xdotool("key", "Return")
        focus_back(d, p, term, mark)
        wait_for(lambda: term.received() == f"into {name}", f"the paste in {name}; got {term.received()!r}")
        if os.environ.get("VELLUMBOX_SHOTS"):
            time.sleep(0.5)  # the echo drawn
            d.screenshot(os.path.join(os.environ["VELLUMBOX_SHOTS"], f"paste-{name}.png"))

    gtk = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtktarget.py")
    for name, binary in (("GTK", gtk), ("Qt", a.target)):
        target = Target(d, binary, f"{name} target")
        open_panel(d, p, target)
        mark, tmark = p.count(), target.count()
        d.xdotool("type", "--delay", "20", name)
        d.xdotool("key", "Return")
        focus_back(d, p, target, mark)
        target.wait(f"text into a {name} field", tmark)
        presses = [line for line in target.since(tmark) if line.startswith("press ")]
        check(presses[-1].lower() == "press v ctrl", f"{name} got {presses}")

    time.sleep(0.5)  # the write-backs' clipboard changes have been taken in
    check(len(p.items()) == count, f"{len(p.items())} items after the pastes, {count} before")
