"""Notifications of copies: what they say and show, a click on one, the program's own
write-backs, and a desktop without a notification service."""

import os
import signal
import subprocess
import time

from cases import case, check
from harness import png
from program import Program, texts
from waiting import wait_for


@case(notifications=True)
def notifications(d, a):
    p = Program(d, a.program)
    p.write_settings(notify=True)
    p.start()
    d.xclip(" \tcopied\n\nwith  tabs\t")
    wait_for(lambda: d.notifications_count() == 1, "the notification")
    source = p.wait_items(lambda items: len(items) == 1, "the item")[0].get("source", {}).get("name", "")
    mark = p.count()
    d.run(["dunstctl", "action", "0"])
    p.wait_line("vellumbox: panel shown", start=mark)  # the click opens the panel

    monitor = d.spawn(["dbus-monitor", "--session", "--pcap", "interface='org.freedesktop.Notifications'"],
                      stdout=subprocess.PIPE)
    time.sleep(0.3)  # dbus-monitor has registered its match when it has written its header
    big = png(3000, 2000)
    d.xclip(big, target="image/png", name="big.png")
    wait_for(lambda: d.notifications_count("displayed") + d.notifications_count("waiting") >= 2
             or len(d.notifications_history()) >= 1, "the image notification", timeout=20)
    d.stop(monitor)
    wire = monitor.stdout.read()
    check(b"image-data" in wire, "the image notification carries no picture")
    check(len(wire) < 1_000_000, f"{len(wire)} bytes over the bus for one image notification")

    d.run(["dunstctl", "close-all"])
    shown = wait_for(lambda: (lambda h: h if len(h) >= 2 else None)(d.notifications_history()), "the history")
    by_body = {n["body"]: n for n in shown}
    check("copied with tabs" in by_body, f"bodies {list(by_body)}")
    title = f"Copied from {source}" if source else "Copied"
    check(by_body["copied with tabs"]["summary"] == title, f"title {by_body['copied with tabs']['summary']!r}")
    check(by_body["copied with tabs"]["appname"] == "Vellumbox", "app name")
    check("Image · 3000 × 2000" in by_body, f"bodies {list(by_body)}")
    check(p.log().count("vellumbox: notification:") == 0, "a notification failed:\n" + p.log())


@case(notifications=True)
def notify_write_back(d, a):
    # Choosing a card puts it back on the clipboard: that copy is ours and announces nothing.
    p = Program(d, a.program)
    p.write_settings(notify=True, pasteDirect=False)
    p.start()
    for n, text in enumerate(["alpha", "beta"]):
        d.xclip(text, name=text)
        wait_for(lambda n=n: d.notifications_count() == n + 1, f"the notification of {text}")
    p.wait_items(lambda items: texts(items) == ["beta", "alpha"], "both copies")
    mark = p.count()
    d.xdotool("key", "ctrl+alt+v")
    p.wait_line("vellumbox: panel painted", start=mark)
    panel = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == panel, "the panel to have the focus")
    d.xdotool("key", "--delay", "40", "Down", "Return")
    p.wait_line("vellumbox: panel hidden", start=mark)
    p.wait_items(lambda items: texts(items) == ["alpha", "beta"], "alpha back on top")
    time.sleep(0.5)  # time for a notification that should not come
    total = d.notifications_count("displayed") + d.notifications_count("waiting") + len(d.notifications_history())
    check(total == 2, f"{total} notifications for two copies and one write-back")
    # Still announcing: the next copy of the user's is.
    d.xclip("gamma", name="gamma")
    wait_for(lambda: d.notifications_count() == 3, "the notification of gamma")


@case(notifications=True)
def notification_service_stopped(d, a):
    # The notification service stopped (SIGSTOP) keeps its name on the bus and answers
    # nothing: twenty quick copies are each recorded at once all the same, and the
    # notifications that cannot wait are dropped, each with a log line.
    p = Program(d, a.program)
    p.write_settings(notify=True)
    p.start()
    os.kill(d.dunst.pid, signal.SIGSTOP)
    try:
        start = time.monotonic()
        for n in range(20):
            d.xclip(f"copy {n}", name=f"copy{n}")
            p.wait_items(lambda items, n=n: len(items) == n + 1, f"copy {n} recorded")
        took = time.monotonic() - start
        p.wait_line("vellumbox: notification: dropped, the notification service is not keeping up")
    finally:
        os.kill(d.dunst.pid, signal.SIGCONT)
    print(f"20 copies recorded in {took:.1f} s with the notification service stopped")


@case(bus=True, tray=True)
def no_notification_service(d, a):
    # A session bus without a notification service, then no bus at all: the copy is
    # recorded, nothing is attempted and nothing is logged.
    for env in (d.env, dict(d.env, DBUS_SESSION_BUS_ADDRESS="disabled:")):
        p = Program(d, a.program)
        p.write_settings(notify=True)
        p.start(env=env)
        mark = p.count()
        d.xclip(f"quiet copy {len(env)}")
        p.wait_line("vellumbox: history changed", start=mark)
        time.sleep(0.3)
        # The toolkit's own warnings carry no "vellumbox: " prefix.
        noise = [line for _, line in p.lines if not line[20:].startswith("vellumbox: ") or "notification" in line]
        check(noise == [], f"logged: {noise}")
        p.terminate()
