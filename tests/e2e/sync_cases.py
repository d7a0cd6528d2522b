"""One history on two machines: two instances of the program, each on its own desktop, whose
sync folders two Syncthing instances keep in step (syncthinglab.py). Every case ends by
reading every file of both ends of the folder for what it copied."""

import os
import time

from cases import case, check, read
from harness import png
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
    """Copies text on machine m, waits for its own history to hold it first; returns the item."""
    m.xclip(text, name=f"clip-{len(p.lines)}")
    return p.wait_items(lambda items: texts(items)[:1] == [text], f"{text!r} in {m.name}'s history")[0]


def revealing(item, program=None):
    """What of an item must not be found in the folder: its text, its content hash, the
    application it came from, and an image's bytes (from program's history)."""
    found = [item.get("text", "").encode(), item["hash"].encode()]
    found += [item["source"][k].encode() for k in ("name", "path") if item.get("source", {}).get(k)]
    if item["kind"] == "image":
        found.append(read(os.path.join(program.history, "images", item["id"] + ".png")))
    return [f for f in found if f]


def check_sealed(lab, secrets):
    """No file at either end of the shared folder holds any of secrets (bytes) in the clear."""
    for m in (lab.a, lab.b):
        root = m.syncthing.folder
        files = [os.path.join(d, f) for d, _, names in os.walk(root) for f in names]
        check(any("/devices/" in f for f in files), f"{m.name}'s folder holds no device's log: {files}")
        for path in files:
            data = read(path)
            for secret in secrets:
                check(secret not in data, f"{os.path.relpath(path, root)} on {m.name} holds {secret[:40]!r}")


@case
def sync_copy(lab, a):
    pa, pb = started(lab, a.program)
    on_a = copy(lab.a, pa, "copied on A")
    pb.wait_items(lambda items: texts(items) == ["copied on A"], "A's copy in B's history", ARRIVAL)
    # And the way back, onto the item that came from A.
    on_b = copy(lab.b, pb, "copied on B")
    pa.wait_items(lambda items: texts(items) == ["copied on B", "copied on A"], "B's copy in A's history",
                  ARRIVAL)

    # An image travels as a sealed blob beside the log line that names it; whichever of the
    # two arrives first, B shows the image with the bytes copied on A.
    image = png(64, 48, (20, 120, 200))
    lab.a.xclip(image, target="image/png", name="shot.png")
    shot = pa.wait_items(lambda items: items[0]["kind"] == "image", "the image in A's history")[0]
    items = pb.wait_items(lambda items: items[0]["kind"] == "image", "A's image in B's history", ARRIVAL)
    check(items[0]["hash"] == shot["hash"], f"B's image {items[0]['hash']}, A's {shot['hash']}")
    check(read(os.path.join(pb.history, "images", items[0]["id"] + ".png")) == image, "B's image is not A's bytes")
    check_sealed(lab, revealing(on_a, pa) + revealing(on_b, pb) + revealing(shot, pa))


@case(tray=True)
def sync_delete_clear(lab, a):
    pa, pb = started(lab, a.program)
    copied = [copy(lab.a, pa, text) for text in ("first of A", "second of A", "third of A")]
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
    check_sealed(lab, [secret for item in copied for secret in revealing(item)])


@case
def sync_partition(lab, a):
    pa, pb = started(lab, a.program)
    copied = [copy(lab.a, pa, "before the cut")]
    pb.wait_items(lambda items: texts(items) == ["before the cut"], "the first copy on B", ARRIVAL)

    # Both sides copy while their link is down; neither sees the other's copies.
    lab.pause()
    for m, p, text in ((lab.a, pa, "A while cut"), (lab.b, pb, "B while cut"), (lab.a, pa, "A again while cut"),
                       (lab.b, pb, "B again while cut")):
        copied.append(copy(m, p, text))
    # Longer than Syncthing takes to carry a line (1.5 s at most here): with the link up,
    # B's copies would be on A by now.
    time.sleep(1.5)
    check(not {"B while cut", "B again while cut"} & set(texts(pa.items())), "B's copy reached A through a cut link")

    lab.resume()
    merged = ["B again while cut", "A again while cut", "B while cut", "A while cut", "before the cut"]
    for p, name in ((pa, "A"), (pb, "B")):
        p.wait_items(lambda items: texts(items) == merged, f"both sides merged on {name}", ARRIVAL)
    check_sealed(lab, [secret for item in copied for secret in revealing(item)])
