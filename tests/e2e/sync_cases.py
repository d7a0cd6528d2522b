"""One history on two machines: two instances of the program, each on its own desktop, whose
sync folders two Syncthing instances keep in step (syncthinglab.py). Every case ends by
reading every file of both ends of the folder for the texts it copied."""

import os

from cases import case, check, read
from program import Program, texts
from steps import clear_by_tray, hide_by_escape, show_by_launch
from syncthinglab import arrival

PASSPHRASE = "correct horse battery staple"
# Syncthing's own delay (about a second) plus the save delays on both sides.
ARRIVAL = 20.0


def started(lab, program, settings=None, b_env=None):
    """The program on both machines, syncing through their ends of the folder with the
    passphrase each keyring holds. A makes the folder; B starts once A's "folder.json" has
    reached it and joins (two first starts at once would each make a folder of their own)."""
    programs = []
    for m in (lab.a, lab.b):
        m.store_passphrase(m.syncthing.folder, PASSPHRASE)
        p = Program(m, program)
        p.write_settings(syncEnabled=True, syncFolder=m.syncthing.folder, **(settings or {}))
        programs.append(p)
    pa, pb = programs
    pa.start()
    arrival(os.path.join(lab.b.syncthing.folder, "folder.json"), bool, ARRIVAL)
    pb.start(env=dict(lab.b.env, **(b_env or {})))
    return pa, pb


def copy(m, p, text):
    """Copies text on machine m and waits for its own history to hold it first."""
    m.xclip(text, name=f"clip-{len(p.lines)}")
    p.wait_items(lambda items: texts(items)[:1] == [text], f"{text!r} in {m.name}'s history")


def check_sealed(lab, copied):
    """No file at either end of the shared folder holds a copied text in the clear."""
    for m in (lab.a, lab.b):
        root = m.syncthing.folder
        files = [os.path.join(d, f) for d, _, names in os.walk(root) for f in names]
        check(any("/devices/" in f for f in files), f"{m.name}'s folder holds no device's log: {files}")
        for path in files:
            data = read(path)
            for text in copied:
                check(text.encode() not in data, f"{os.path.relpath(path, root)} on {m.name} holds {text!r}")


@case
def sync_copy(lab, a):
    pa, pb = started(lab, a.program)
    copy(lab.a, pa, "copied on A")
    pb.wait_items(lambda items: texts(items) == ["copied on A"], "A's copy in B's history", ARRIVAL)
    # And the way back, onto the item that came from A.
    copy(lab.b, pb, "copied on B")
    pa.wait_items(lambda items: texts(items) == ["copied on B", "copied on A"], "B's copy in A's history",
                  ARRIVAL)
    check_sealed(lab, ["copied on A", "copied on B"])


@case(tray=True)
def sync_delete_clear(lab, a):
    pa, pb = started(lab, a.program)
    for text in ("first of A", "second of A", "third of A"):
        copy(lab.a, pa, text)
    pb.wait_items(lambda items: len(items) == 3, "A's three copies on B", ARRIVAL)

    # Delete on B's panel: the newest card is the one chosen when the panel opens.
    show_by_launch(lab.b, a, pb)
    lab.b.xdotool("key", "Delete")
    pb.wait_items(lambda items: texts(items) == ["second of A", "first of A"], "the delete on B")
    hide_by_escape(lab.b, pb)
    pa.wait_items(lambda items: texts(items) == ["second of A", "first of A"], "B's delete on A", ARRIVAL)

    clear_by_tray(lab.b, pb)
    pb.wait_items(lambda items: items == [], "the clear on B")
    pa.wait_items(lambda items: items == [], "B's clear on A", ARRIVAL)
    check_sealed(lab, ["first of A", "second of A", "third of A"])


@case
def sync_partition(lab, a):
    pa, pb = started(lab, a.program)
    copy(lab.a, pa, "before the cut")
    pb.wait_items(lambda items: texts(items) == ["before the cut"], "the first copy on B", ARRIVAL)

    # Both sides copy while their link is down; neither sees the other's copies.
    lab.pause()
    for m, p, text in ((lab.a, pa, "A while cut"), (lab.b, pb, "B while cut"), (lab.a, pa, "A again while cut"),
                       (lab.b, pb, "B again while cut")):
        copy(m, p, text)
    check("B while cut" not in texts(pa.items()), "B's copy reached A through a paused link")

    lab.resume()
    merged = ["B again while cut", "A again while cut", "B while cut", "A while cut", "before the cut"]
    for p, name in ((pa, "A"), (pb, "B")):
        p.wait_items(lambda items: texts(items) == merged, f"both sides merged on {name}", ARRIVAL)
    check_sealed(lab, merged)
