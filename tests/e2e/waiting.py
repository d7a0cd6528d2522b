"""Waiting on facts, and on the lines a process writes, each with a timeout."""

import os
import select
import threading
import time

DEFAULT_TIMEOUT = 10.0


class Failure(Exception):
    pass


def wait_for(fact, what, timeout=DEFAULT_TIMEOUT, interval=0.01):
    """Polls fact() until it returns something truthy; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = fact()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def read_line(fd, timeout):
    """One line from a pipe, read up to its line break: Xvfb writes the number and the line
    break separately, and dies when the second write finds the pipe closed."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


class LineLog:
    """What a process writes to one stream, line by line with arrival times, read on a
    thread of its own."""

    def __init__(self):
        self.lines = []  # (monotonic time, text)
        self._cond = threading.Condition()
        self._reader = None

    def read_from(self, stream):
        def read():
            for raw in stream:
                with self._cond:
                    # A Windows program's C runtime ends its lines with CR LF.
                    self.lines.append((time.monotonic(), raw.decode(errors="replace").rstrip("\r\n")))
                    self._cond.notify_all()
        self._reader = threading.Thread(target=read, daemon=True)
        self._reader.start()

    def finish_reading(self, timeout):
        """Waits for the stream to end and its last line to be read."""
        self._reader.join(timeout)

    def count(self):
        with self._cond:
            return len(self.lines)

    def since(self, start):
        with self._cond:
            return [text for _, text in self.lines[start:]]

    def wait_match(self, matches, start, timeout, failure):
        """The index of the first line at start or later whose text matches; fails with the
        message failure() gives when none has arrived after timeout seconds."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i in range(start, len(self.lines)):
                    if matches(self.lines[i][1]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(failure())
                self._cond.wait(left)
