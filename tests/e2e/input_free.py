#!/usr/bin/env python3
"""Exits 0 when no client holds the pointer or the keyboard grabbed, 1 otherwise.

A Qt popup (the file dialog's completer list) grabs both while it is shown, and the grab
can outlive the dialog by a moment; a click sent meanwhile goes to the popup and is lost.
X has no query for a grab, so this tries to take each one and gives it straight back.
Standard library only: libX11 through ctypes.
"""

import ctypes
import sys

GRAB_SUCCESS = 0
GRAB_MODE_ASYNC = 1
CURRENT_TIME = 0


def main():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabPointer.argtypes = [
        ctypes.c_void_p,
        ctypes.c_ulong,
        ctypes.c_int,
        ctypes.c_uint,
        ctypes.c_int,
        ctypes.c_int,
        ctypes.c_ulong,
        ctypes.c_ulong,
        ctypes.c_ulong,
    ]
    x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGrabKeyboard.argtypes = [
        ctypes.c_void_p,
        ctypes.c_ulong,
        ctypes.c_int,
        ctypes.c_int,
        ctypes.c_int,
        ctypes.c_ulong,
    ]
    x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    root = x11.XDefaultRootWindow(display)
    free = True
    if x11.XGrabPointer(display, root, 0, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0, 0, CURRENT_TIME) == GRAB_SUCCESS:
        x11.XUngrabPointer(display, CURRENT_TIME)
    else:
        free = False
    if x11.XGrabKeyboard(display, root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, CURRENT_TIME) == GRAB_SUCCESS:
        x11.XUngrabKeyboard(display, CURRENT_TIME)
    else:
        free = False
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    return 0 if free else 1


if __name__ == "__main__":
    sys.exit(main())
