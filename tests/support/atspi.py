#!/usr/bin/python3
"""Works the controls of a running program through the accessibility tree (AT-SPI), as a screen
reader would: finds an element of the program by its accessible name among those on screen and
presses it, sets its value or reads it.

    atspi.py wake                          start the accessibility bus (before the program starts)
    atspi.py <app> press <name>            press the control through its first action
    atspi.py <app> set-value <name> <v>    set the value of a slider or number field
    atspi.py <app> find <name>             succeed when an element on screen has that name
    atspi.py <app> extents <name>          print its x y width height on the screen
    atspi.py <app> value-extents <name>    the same of the control holding a value by that name
    atspi.py <app> dump                    print the tree of elements on screen

Exit status: 0 done, 1 not found, 2 bad use.
"""
import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    for child in node:
        if child is None or not showing(child):
            continue
        yield child, depth
        yield from walk(child, depth + 1)


def actions(node):
    try:
        return node.queryAction().nActions
    except Exception:
        return 0


def has_value(node):
    try:
        node.queryValue()
        return True
    except Exception:
        return False


def find(app, name, pressable=False, valued=False):
    """The first element on screen of that name; with `pressable` or `valued` the first that can be
    pressed or holds a value (a control, not the label that carries the same text beside it)."""
    for node, _ in walk(app):
        if node.name == name and (not pressable or actions(node) > 0) and (not valued or has_value(node)):
            return node
    return None


def main(argv):
    if len(argv) == 2 and argv[1] == "wake":
        pyatspi.Registry.getDesktop(0)
        return 0
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = application(argv[1])
    if app is None:
        print(f"no application {argv[1]!r}", file=sys.stderr)
        return 1
    command = argv[2]
    if command == "dump":
        for node, depth in walk(app):
            print("  " * depth + f"{node.getRoleName()} {node.name!r}")
        return 0
    if len(argv) < 4:
        return 2
    node = find(app, argv[3], pressable=command == "press", valued=command in ("set-value", "value-extents"))
    if node is None:
        print(f"nothing on screen named {argv[3]!r}", file=sys.stderr)
        return 1
    if command == "find":
        return 0
    if command in ("extents", "value-extents"):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x, box.y, box.width, box.height)
        return 0
    if command == "press":
        node.queryAction().doAction(0)
        return 0
    if command == "set-value" and len(argv) == 5:
        node.queryValue().currentValue = float(argv[4])
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
