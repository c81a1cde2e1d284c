#!/usr/bin/python3
"""Prints the text of the program's open message or error box, read through AT-SPI.

  box_text.py CAPTION

The box's text is drawn by Qt and is not in the X window tree; Qt's accessibility bridge
publishes it as the name of the label inside the box (role "alert", named after the
caption). Needs the session bus of the test and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the
program's environment. Prints nothing and exits 1 when no such box is found.
"""

import sys

import pyatspi


def boxes(caption):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.getRole() == pyatspi.ROLE_ALERT and window.name == caption:
                yield window


def label_texts(box):
    for child in box:
        if child is not None and child.getRole() == pyatspi.ROLE_LABEL and child.name:
            yield child.name


def main(argv):
    found = [text for box in boxes(argv[1]) for text in label_texts(box)]
    if not found:
        return 1
    print("\n".join(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
