"""A Wayland socket in front of the lab's compositor that hides some of its globals: a
client connected through it sees a compositor without them (as on desktops that do not
offer them), everything else passes unchanged, file descriptors included.

Only the registry's announcements are read: a client's get_registry names the object the
compositor then announces its globals on, and an announcement of a hidden interface is
dropped before the client sees it.
"""

import os
import socket
import struct
import threading

_HEADER = struct.Struct("=II")
_DISPLAY_ID = 1
_GET_REGISTRY = 1
_GLOBAL = 0
_DELETE_ID = 1  # wl_display's event: the object's id is free again


def _messages(buffer):
    """Splits complete messages off buffer: (list of (sender, opcode, bytes), rest)."""
    out = []
    while len(buffer) >= _HEADER.size:
        sender, word = _HEADER.unpack_from(buffer)
        size = word >> 16
        if size < _HEADER.size or len(buffer) < size:
            break
        out.append((sender, word & 0xFFFF, buffer[:size]))
        buffer = buffer[size:]
    return out, buffer


def _interface(message):
    """The interface name of a wl_registry.global event."""
    if len(message) < _HEADER.size + 12:
        return None
    (length,) = struct.unpack_from("=I", message, _HEADER.size + 4)
    start = _HEADER.size + 8
    return message[start:start + max(length, 1) - 1].decode(errors="replace")


class Filter:
    def __init__(self, runtime, upstream, hidden, name="wayland-filtered", owner=None):
        self.upstream = os.path.join(runtime, upstream)
        self.hidden = set(hidden)
        self.name = name
        path = os.path.join(runtime, name)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        if owner is not None:
            os.chown(path, owner, owner)
        self.listener.listen(8)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            registries = set()
            threading.Thread(target=self._pass, args=(client, server, registries, False), daemon=True).start()
            threading.Thread(target=self._pass, args=(server, client, registries, True), daemon=True).start()

    def _pass(self, source, sink, registries, from_server):
        buffer = b""
        waiting_fds = []  # descriptors go with the next whole message passed on
        try:
            while True:
                data, fds, _, _ = socket.recv_fds(source, 65536, 253)
                if not data and not fds:
                    break
                waiting_fds += fds
                messages, buffer = _messages(buffer + data)
                kept = []
                for sender, opcode, message in messages:
                    if sender == _DISPLAY_ID and opcode == (_DELETE_ID if from_server else _GET_REGISTRY):
                        (object_id,) = struct.unpack_from("=I", message, _HEADER.size)
                        (registries.discard if from_server else registries.add)(object_id)
                    elif from_server and sender in registries and opcode == _GLOBAL \
                            and _interface(message) in self.hidden:
                        continue
                    kept.append(message)
                out = b"".join(kept)
                if not out:
                    continue
                if waiting_fds:
                    sent = socket.send_fds(sink, [out], waiting_fds)
                    for fd in waiting_fds:
                        os.close(fd)
                    waiting_fds = []
                    out = out[sent:]
                sink.sendall(out)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()
