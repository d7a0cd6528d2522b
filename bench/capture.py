"""Whole-program capture figures under Xvfb + openbox (the end-to-end harness).

The moment a copy is recorded is the program's trace line "vellumbox: history changed"
(QT_LOGGING_RULES=vellumbox.trace.debug=true), stamped when it arrives on the pipe. The
anchor is a bare toolkit listener (cliphelper --watch) that reads the same clipboard in the
same run.
"""

import argparse
import hashlib
import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

COPIES = 50


def memory(pid, anonymous=False):
    """PSS and USS in MiB from /proc/PID/smaps_rollup, and with anonymous, the anonymous
    memory (heap, thread arenas): what the program's data takes, whatever else on the
    machine maps the same libraries (their pages count as unique when nothing else does)."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1].isdigit():
                fields[parts[0].rstrip(":")] = int(parts[1])
    uss = fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)
    if anonymous:
        return fields.get("Pss", 0) / 1024, uss / 1024, fields.get("Anonymous", 0) / 1024
    return fields.get("Pss", 0) / 1024, uss / 1024


def copy_and_wait(d, p, data, target=None, name="clip", timeout=30):
    """Sets the clipboard with xclip; returns seconds until the program recorded it."""
    mark = p.count()
    t0 = time.monotonic()
    d.xclip(data, target=target, name=name)
    _, t1 = p.wait_line("vellumbox: history changed", start=mark, timeout=timeout)
    return t1 - t0


class Watcher:
    def __init__(self, d, helper):
        self.proc = d.spawn([helper, "--watch"], stdout=subprocess.PIPE)
        assert self.proc.stdout.readline().strip() == b"ready"

    def wait(self):
        self.proc.stdout.readline()
        return time.monotonic()


def latency(d, a):
    p = Program(d, a.program).start()
    watcher = Watcher(d, a.helper)
    ours, bare = [], []
    for n in range(COPIES):
        mark = p.count()
        t0 = time.monotonic()
        d.xclip(f"latency probe {n}", name=f"lat{n % 2}")
        bare.append(watcher.wait() - t0)
        ours.append(p.wait_line("vellumbox: history changed", start=mark)[1] - t0)
    p.terminate()
    return statistics.median(ours) * 1000, statistics.median(bare) * 1000


def burst(d, a, spacing, count=200):
    """count copies spacing s apart, set in order by one process (as one program copying fast),
    with a bare toolkit listener beside the program: (texts the program recorded, whether in
    order, texts the listener read). A copy the listener missed too was replaced before any
    reader could ask for it; one only the program missed is the program's loss."""
    p = Program(d, a.program).start()
    watcher = d.spawn([a.helper, "--watch"], stdout=subprocess.PIPE)
    assert watcher.stdout.readline().strip() == b"ready"
    prefix = f"burst{spacing * 1000:.0f}"
    setter = d.spawn([a.helper, "--burst", str(count), str(round(spacing * 1000)), prefix], stdout=subprocess.PIPE)
    assert setter.stdout.readline().strip() == b"ready"
    assert setter.stdout.readline().strip() == b"done"
    # Wait until the history stops growing, then count what was saved.
    last = [None, time.monotonic()]

    def settled():
        items = p.items() or []
        n = len(items)
        if n != last[0]:
            last[0], last[1] = n, time.monotonic()
        return time.monotonic() - last[1] > 1.5
    wait_for(settled, "the burst to settle", timeout=60, interval=0.1)
    p.terminate()
    d.stop(watcher)
    number = lambda text: int(text.split(" ")[1])
    items = [i.get("text", "") for i in reversed(p.items() or [])]
    recorded = [number(t) for t in items if t.startswith(prefix + " ")]
    seen = set()
    for line in watcher.stdout.read().decode().splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[2].startswith(prefix + " "):
            seen.add(number(parts[2]))
    return set(recorded), recorded == sorted(recorded), seen


# Histories for the start-up and memory figures: count items of about chars characters,
# prose-like, a tenth of the words accented and a few capitalised.
# The same 10 MB history in other languages: ordinary Spanish, German and Polish words (about
# three in ten accented), Russian, and Chinese and Japanese, each among a few ASCII words.
HISTORIES = {"empty": (0, 0), "2500x4000": (2500, 4000), "25000x400": (25000, 400),
             "2500x4000 latin": (2500, 4000), "2500x4000 cyrillic": (2500, 4000), "2500x4000 cjk": (2500, 4000)}
PLAIN_WORDS = ("clipboard history panel search item copied text source application icon colour the of "
               "and to meeting report draft review budget server update release").split()
ACCENTED_WORDS = "café über naïve España résumé größe crème façade São déjà".split()
LANGUAGE_WORDS = {
    "latin": ("el la de que niño año está también straße für größe über schön łódź źródło "
              "żółw się jest może informe reunión".split(), "y en und der die das w na".split(), 0.6),
    "cyrillic": ("отчёт работа встреча история поиск текст сервер обновление бюджет проект "
                 "Москва Сегодня".split(), [], 0.9),
    "cjk": ("東京 天気 会議 報告 検索 履歴 文章 更新 予算 項目 剪贴板 历史 搜索 服务器".split(), [], 0.9),
}


def seed_history(p, count, chars, language=None):
    os.makedirs(p.history, mode=0o700, exist_ok=True)
    rng = random.Random(20260304)
    items = []
    for n in range(count):
        words = []
        length = 0
        while length < chars:
            if language:
                local, short, share = LANGUAGE_WORDS[language]
                w = rng.choice(local) if rng.random() < share or not short else rng.choice(short)
                w = w if rng.random() < 0.9 else rng.choice(PLAIN_WORDS)
            else:
                w = rng.choice(ACCENTED_WORDS) if rng.random() < 0.1 else rng.choice(PLAIN_WORDS)
            if rng.random() < 0.05:
                w = w.capitalize()
            words.append(w)
            length += len(w) + 1
        text = " ".join(words)[:chars]
        items.append({
            "id": f"20260101T{n // 3600 % 24:02d}{n // 60 % 60:02d}{n % 60:02d}-{n:012x}",
            "kind": "text", "text": text,
            "hash": hashlib.sha256(b"text\0" + text.encode()).hexdigest(),
            "source": {"name": "Editor", "id": "/usr/bin/editor", "path": "/usr/bin/editor"},
            "created": "2026-01-01T10:00:00Z",
        })
    with open(os.path.join(p.history, "items.json"), "w") as f:
        json.dump(items, f, separators=(",", ":"), ensure_ascii=False)
    with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
        f.write('{\n  "maxItems": %d\n}' % max(500, count))
    return sum(len(i["text"]) for i in items)


def companion(d, program):
    """A second, idle instance with its own folders: on a desktop other programs map the same
    libraries, and their pages are then not unique to the one measured."""
    env = dict(d.env)
    for key in ("XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        env[key] = os.path.join(d.root, "companion", key.lower())
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    other = Program(d, program)
    other.start(env=env)
    return other


def startup(d, a, program, history):
    """Launch to ready and to the first copy recorded, in ms; memory at ready and 3 s after."""
    companion(d, program)
    p = Program(d, program)
    count, chars = HISTORIES[history]
    language = history.split(" ")[1] if " " in history else None
    stored = seed_history(p, count, chars, language) if count else 0
    t0 = time.monotonic()
    p.start(wait_ready=False)
    _, ready = p.wait_line("vellumbox: ready", timeout=20)
    at_ready = memory(p.proc.pid, anonymous=True)
    mark = p.count()
    d.xclip("first copy after start")
    _, recorded = p.wait_line("vellumbox: history changed", start=mark)
    time.sleep(3)
    later = memory(p.proc.pid, anonymous=True)
    p.terminate()
    return {"ready": (ready - t0) * 1000, "first": (recorded - t0) * 1000, "pss": at_ready[0],
            "uss": at_ready[1], "anon": at_ready[2], "pss3": later[0], "uss3": later[1], "anon3": later[2],
            "chars": stored}


def startup_figures(a):
    """Every history, each program in turn, ROUNDS times; medians."""
    programs = [("new", a.program)] + ([("old", a.compare)] if a.compare else [])
    runs = {}
    histories = [h for h in HISTORIES if not a.histories or h in a.histories]
    for _ in range(a.rounds):
        for history in histories:
            for label, program in programs:
                with Desktop() as d:
                    runs.setdefault((label, history), []).append(startup(d, a, program, history))
    for history in histories:
        for label, _ in programs:
            r = runs[(label, history)]
            m = {k: statistics.median(x[k] for x in r) for k in r[0]}
            line = (f"start-up {label} {history}: ready {m['ready']:.0f} ms, first copy recorded "
                    f"{m['first']:.0f} ms after launch; at ready PSS {m['pss']:.1f} MiB, USS {m['uss']:.1f} MiB "
                    f"(anonymous {m['anon']:.1f}); 3 s after the copy PSS {m['pss3']:.1f} MiB, "
                    f"USS {m['uss3']:.1f} MiB (anonymous {m['anon3']:.1f})")
            empty = runs.get((label, "empty"))
            if m["chars"] and empty:
                base = statistics.median(x["anon3"] for x in empty)
                line += f"; {(m['anon3'] - base) * 1048576 / m['chars']:.2f} bytes per stored character"
            print(line, flush=True)


def big(d, a, kind):
    if kind == "text":
        data = ("0123456789abcdef" * 64 + "\n").encode() * (10 * 1024 * 1024 // 1025)
        target, label = None, "10 MB text"
    else:
        png = a.png or os.path.join(d.root, "4k.png")
        if not a.png:
            subprocess.run(["convert", "-size", "3840x2160", "plasma:fractal", png], check=True, timeout=120)
        data = open(png, "rb").read()
        target, label = "image/png", f"3840x2160 PNG ({len(data) / 1e6:.1f} MB)"

    # The anchor first, alone: a bare listener reading the same bytes from xclip.
    watcher = Watcher(d, a.helper)
    t0 = time.monotonic()
    d.xclip(data, target=target, name="big-anchor")
    bare = watcher.wait() - t0
    d.stop(watcher.proc)

    p = Program(d, a.program).start()
    time.sleep(0.5)
    before = memory(p.proc.pid)
    took = copy_and_wait(d, p, data, target=target, name="big", timeout=60)
    small = copy_and_wait(d, p, "small copy right after", name="small")
    time.sleep(1.0)  # the delayed save and the preview have finished
    after = memory(p.proc.pid)
    p.terminate()
    return label, took * 1000, bare * 1000, small * 1000, after[0] - before[0], after[1] - before[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--helper", required=True)
    ap.add_argument("--only", choices=("latency", "burst", "startup", "text", "image"),
                    help="run one part alone")
    ap.add_argument("--png", help="the 3840x2160 PNG to copy, instead of making one (17 s)")
    ap.add_argument("--compare", help="another build of the program, measured in turn with this one "
                    "(start-up and memory)")
    ap.add_argument("--rounds", type=int, default=3, help="start-up runs per history and program")
    ap.add_argument("--histories", nargs="+", choices=list(HISTORIES), help="start-up histories to measure")
    a = ap.parse_args()

    def part(name):
        return a.only in (None, name)

    def fresh(fn, *args):
        with Desktop() as d:
            return fn(d, a, *args)

    if part("latency"):
        ours, bare = fresh(latency)
        print(f"capture latency, xclip set -> in the store, median of {COPIES}: {ours:.1f} ms "
              f"(bare toolkit listener reading the same copy: {bare:.1f} ms; ratio {ours / bare:.2f})")
    for spacing in (0.0, 0.010, 0.050) if part("burst") else ():
        for run in range(a.rounds):
            got, ordered, seen = fresh(burst, spacing)
            print(f"200 distinct copies {spacing * 1000:.0f} ms apart, run {run + 1}: {len(got)} recorded"
                  f"{', in order' if ordered else ', NOT in order'}; a bare listener read {len(seen)}; "
                  f"missed by the program alone: {len(seen - got)}", flush=True)
    if part("startup"):
        startup_figures(a)
    for kind in [k for k in ("text", "image") if part(k)]:
        label, took, bare, small, dpss, duss = fresh(big, kind)
        print(f"{label}: recorded in {took:.0f} ms (bare listener reading it: {bare:.0f} ms); "
              f"a small copy right after: {small:.0f} ms; memory growth PSS {dpss:+.1f} MB, USS {duss:+.1f} MB")

if __name__ == "__main__":
    main()
