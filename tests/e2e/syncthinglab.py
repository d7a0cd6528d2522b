"""Two machines that share a folder through two real Syncthing instances, for end-to-end runs.

Each machine is a Desktop of its own (harness.py: its own temporary folders, X display and
session bus, with an unlocked keyring on that bus) and a Syncthing
instance whose home and shared folder are inside the Desktop's temporary root. Syncthing
talks over 127.0.0.1 only: global and local discovery, relays, NAT traversal, usage and
crash reports and upgrades are off, the two devices are introduced by ID with explicit
addresses on free ports, and the folder is watched with a 1 s delay. Once both are
connected the lab checks with ss that every socket Syncthing holds is a loopback one. The
link between the machines is cut and mended through the REST API.
Every process is stopped by its PID when the Desktop closes, however the run ends.
"""

import json
import os
import re
import secrets
import socket
import subprocess
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

from harness import Desktop
from waiting import DEFAULT_TIMEOUT, Failure, wait_for

FOLDER_ID = "vellumbox-lab"
# Syncthing's first start makes its database and certificates; a slow CI machine needs more
# than the usual wait for its REST API and the two devices to meet.
START_TIMEOUT = 30.0


def free_ports(count):
    """count distinct free TCP ports on 127.0.0.1 (held open together, so all differ)."""
    held = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            held.append(s)
        return [s.getsockname()[1] for s in held]
    finally:
        for s in held:
            s.close()


def _set(options, name, value):
    element = options.find(name)
    if element is None:
        element = ET.SubElement(options, name)
    element.text = value


class Syncthing:
    """One Syncthing instance on a Desktop: its home, its shared folder and its REST API."""

    def __init__(self, desktop, name, port, gui_port):
        self.desktop = desktop
        self.name = name
        self.home = os.path.join(desktop.root, "syncthing")
        self.folder = os.path.join(desktop.root, "shared")
        self.port = port
        self.gui_port = gui_port
        self.api_key = secrets.token_hex(16)
        # STMONITORED: Syncthing itself, without the monitor process it otherwise forks it
        # from, so that the PID the Desktop stops is the one holding the sockets.
        self.env = dict(desktop.env, STNODEFAULTFOLDER="1", STNOUPGRADE="1", STMONITORED="1")
        made = subprocess.run(["syncthing", f"-generate={self.home}"], env=self.env, capture_output=True,
                              timeout=START_TIMEOUT)
        found = re.search(rb"Device ID: (\S+)", made.stdout + made.stderr)
        if made.returncode != 0 or not found:
            raise Failure(f"syncthing -generate: {made.stderr.decode(errors='replace')}")
        self.id = found.group(1).decode()
        self.proc = None

    def configure(self, other):
        """Writes config.xml before the first start: loopback only, the other device at its
        address, the one shared folder."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        for element in root.findall("folder") + [d for d in root.findall("device") if d.get("id") != self.id]:
            root.remove(element)
        own = next(d for d in root.findall("device") if d.get("id") == self.id)
        own.set("name", self.name)
        peer = ET.SubElement(root, "device", id=other.id, name=other.name, compression="metadata",
                             introducer="false")
        ET.SubElement(peer, "address").text = f"tcp://127.0.0.1:{other.port}"
        folder = ET.Element("folder", id=FOLDER_ID, label=FOLDER_ID, path=self.folder, type="sendreceive",
                            rescanIntervalS="10", fsWatcherEnabled="true", fsWatcherDelayS="1")
        for device in (self.id, other.id):
            ET.SubElement(folder, "device", id=device)
        root.insert(0, folder)
        gui = root.find("gui")
        gui.set("tls", "false")
        _set(gui, "address", f"127.0.0.1:{self.gui_port}")
        _set(gui, "apikey", self.api_key)
        options = root.find("options")
        for name, value in (("listenAddress", f"tcp://127.0.0.1:{self.port}"), ("globalAnnounceServer", ""),
                            ("globalAnnounceEnabled", "false"), ("localAnnounceEnabled", "false"),
                            ("relaysEnabled", "false"), ("natEnabled", "false"),
                            ("crashReportingEnabled", "false"), ("startBrowser", "false"),
                            ("announceLANAddresses", "false"), ("urAccepted", "-1"),
                            ("autoUpgradeIntervalH", "0"), ("stunServer", ""),
                            # A lost connection is dialled again within seconds, not a minute.
                            ("reconnectionIntervalS", "1")):
            _set(options, name, value)
        tree.write(path)

    def start(self):
        log = open(os.path.join(self.desktop.root, "syncthing.log"), "ab")
        self.proc = self.desktop.spawn(["syncthing", f"-home={self.home}", "-no-browser", "-no-restart",
                                        "-logflags=3"], env=self.env, stdout=log, stderr=log)
        log.close()

    def log(self):
        with open(os.path.join(self.desktop.root, "syncthing.log"), "rb") as f:
            return f.read().decode(errors="replace")

    # --- the REST API --------------------------------------------------------------------
    def rest(self, path, method="GET", body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", method=method, data=data,
                                         headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=DEFAULT_TIMEOUT) as reply:
            body = reply.read()
        return json.loads(body) if body.strip() else None

    def answers(self):
        if self.proc.poll() is not None:
            raise Failure(f"Syncthing {self.name} ended with status {self.proc.returncode}:\n{self.log()}")
        try:
            return self.rest("/rest/system/ping") == {"ping": "pong"}
        except (urllib.error.URLError, ConnectionError):
            return False

    def connected(self, other):
        connection = self.rest("/rest/system/connections")["connections"].get(other.id, {})
        return connection.get("connected", False)

    def pause(self, other):
        """Pauses the other device: the connection to it goes down."""
        self.rest(f"/rest/system/pause?device={other.id}", method="POST")
        wait_for(lambda: not self.connected(other), f"{self.name}'s link to {other.name} to go down")

    def resume(self, other):
        # Syncthing 1.19 then dials again in anything from 0 to 25 s.
        self.rest(f"/rest/system/resume?device={other.id}", method="POST")

    def pause_folder(self, paused=True):
        """Stops (or starts again) taking the shared folder's changes in and sending them out."""
        self.rest(f"/rest/config/folders/{FOLDER_ID}", method="PATCH", body={"paused": paused})

    def in_step(self):
        """The folder scanned and nothing left to fetch."""
        status = self.rest(f"/rest/db/status?folder={FOLDER_ID}")
        return status["state"] == "idle" and status["needTotalItems"] == 0

    def sockets(self):
        """(state, local, peer) of every TCP and UDP socket this instance holds."""
        listed = subprocess.run(["ss", "-H", "-tuanp"], capture_output=True, timeout=DEFAULT_TIMEOUT).stdout
        mine = f"pid={self.proc.pid},"
        return [tuple(line.split()[1:2] + line.split()[4:6]) for line in listed.decode().splitlines()
                if mine in line]


def _loopback(address):
    host = address.rsplit(":", 1)[0].strip("[]")
    return host in ("127.0.0.1", "::ffff:127.0.0.1", "::1")


class Machine(Desktop):
    """A Desktop with an unlocked keyring on its own session bus and a Syncthing instance."""

    def __init__(self, name, **options):
        super().__init__(keyring=True, **options)
        self.name = name
        self.syncthing = None


class SyncLab:
    """Machines A and B, their keyrings and their two Syncthing instances in step, as one
    context: a.syncthing.folder and b.syncthing.folder are the two ends of the shared folder."""

    def __init__(self, **options):
        self.options = options
        self.machines = []

    def __enter__(self):
        try:
            self.a = self._machine("A")
            self.b = self._machine("B")
            ports = free_ports(4)
            sa = Syncthing(self.a, "A", ports[0], ports[1])
            sb = Syncthing(self.b, "B", ports[2], ports[3])
            sa.configure(sb)
            sb.configure(sa)
            for s in (sa, sb):
                s.start()
            for s in (sa, sb):
                wait_for(s.answers, f"Syncthing {s.name}'s REST API", START_TIMEOUT, interval=0.1)
            wait_for(lambda: sa.connected(sb) and sb.connected(sa), "the two Syncthing instances to connect",
                     START_TIMEOUT, interval=0.1)
            wait_for(lambda: sa.in_step() and sb.in_step(), "the shared folder in step", START_TIMEOUT, interval=0.1)
            self.a.syncthing, self.b.syncthing = sa, sb
            self.check_loopback()
        except BaseException:
            self.close()
            raise
        return self

    def _machine(self, name):
        m = Machine(name, **self.options)
        self.machines.append(m)
        m.__enter__()
        return m

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for m in reversed(self.machines):
            m.close()
        self.machines.clear()

    def check_loopback(self):
        for m in (self.a, self.b):
            held = m.syncthing.sockets()
            if not held:
                raise Failure(f"ss lists no socket of Syncthing {m.name}")
            outside = [s for s in held if not _loopback(s[1]) or (s[0] == "ESTAB" and not _loopback(s[2]))]
            if outside:
                raise Failure(f"Syncthing {m.name} holds sockets beyond loopback: {outside}")

    def pause(self):
        """Cuts the link between the two ends of the folder: both pause it. (Pausing the other
        device does too, but Syncthing takes up to 25 s to dial again after it.)"""
        for m in (self.a, self.b):
            m.syncthing.pause_folder()
        for m in (self.a, self.b):
            # Its runner stopped: 1.19 then reports no state at all.
            wait_for(lambda: m.syncthing.rest(f"/rest/db/status?folder={FOLDER_ID}")["state"] in ("", "paused"),
                     f"the folder paused on {m.name}")

    def resume(self):
        for m in (self.a, self.b):
            m.syncthing.pause_folder(False)


def arrival(path, fact, timeout=DEFAULT_TIMEOUT):
    """Waits until the file at path exists and fact(its bytes) holds; returns the time seen."""
    def seen():
        try:
            with open(path, "rb") as f:
                return fact(f.read()) and time.monotonic()
        except FileNotFoundError:
            return False
    return wait_for(seen, f"{path} to arrive", timeout, interval=0.005)
