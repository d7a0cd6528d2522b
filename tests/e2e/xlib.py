"""Xlib itself, through ctypes, for what the command-line tools cannot do: hold a key grab
as a rival program would, and ask who owns a selection without reading it."""

import ctypes

_x11 = None


def _xlib():
    global _x11
    if _x11 is None:
        _x11 = ctypes.CDLL("libX11.so.6")
        _x11.XOpenDisplay.restype = ctypes.c_void_p
        _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x11.XInternAtom.restype = ctypes.c_ulong
        _x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        _x11.XGetSelectionOwner.restype = ctypes.c_ulong
        _x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        _x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return _x11


class KeyGrab:
    """Another X client holding a key combination, as a rival program would."""

    def __init__(self, display, keysym, modifiers):
        x = _xlib()
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_int, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.dpy = x.XOpenDisplay(display.encode())
        code = x.XKeysymToKeycode(self.dpy, x.XStringToKeysym(keysym.encode()))
        x.XGrabKey(self.dpy, code, modifiers, x.XDefaultRootWindow(self.dpy), 1, 1, 1)
        x.XSync(self.dpy, 0)

    def release(self):
        if self.dpy:
            _xlib().XCloseDisplay(self.dpy)
            self.dpy = None


CONTROL_MASK, MOD1_MASK = 4, 8


def selection_owner(display, selection):
    """The window owning an X selection (0 when none), asked through Xlib itself."""
    x = _xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        return 0
    try:
        return x.XGetSelectionOwner(dpy, x.XInternAtom(dpy, selection.encode(), 0))
    finally:
        x.XCloseDisplay(dpy)
