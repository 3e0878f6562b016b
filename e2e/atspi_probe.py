#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the program's accessibility tree as a screen reader does, through AT-SPI (pyatspi), and
prints what it found as JSON. Run with the system's Python, which has pyatspi.

    atspi_probe.py APP windows        each top-level window: role, name, description, states
    atspi_probe.py APP focus          the focused object and the window that holds it
    atspi_probe.py APP tree TITLE     every object of the window named TITLE, in tree order
    atspi_probe.py APP do TITLE NAME ACTION
                                      runs ACTION (e.g. Press) on the object NAME in window TITLE
"""

import json
import sys

import pyatspi


def describe(obj):
    states = obj.getState()
    return {
        "role": obj.getRoleName(),
        "name": obj.name,
        "description": obj.description,
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "sensitive": states.contains(pyatspi.STATE_SENSITIVE),
        "labelled_by": [target.name for relation in obj.getRelationSet()
                        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                        for target in (relation.getTarget(i)
                                       for i in range(relation.getNTargets()))],
    }


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    raise SystemExit(f"no application {name!r} on the accessibility bus")


def window(app, title):
    for top in app:
        if top is not None and top.name == title:
            return top
    raise SystemExit(f"no window {title!r}")


def walk(obj):
    yield obj
    for index in range(obj.childCount):
        child = obj.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def main():
    app = application(sys.argv[1])
    command = sys.argv[2]
    if command == "windows":
        result = [describe(top) for top in app if top is not None]
    elif command == "focus":
        result = None
        for top in app:
            if top is None:
                continue
            for obj in walk(top):
                if obj.getState().contains(pyatspi.STATE_FOCUSED):
                    result = describe(obj)
                    result["window"] = top.name
                    result["window_role"] = top.getRoleName()
    elif command == "tree":
        result = [describe(obj) for obj in walk(window(app, sys.argv[3]))]
    elif command == "do":
        target = next((obj for obj in walk(window(app, sys.argv[3])) if obj.name == sys.argv[4]),
                      None)
        if target is None:
            raise SystemExit(f"no object {sys.argv[4]!r}")
        actions = target.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if sys.argv[5] not in names:
            raise SystemExit(f"{sys.argv[4]!r} offers {names!r}, not {sys.argv[5]!r}")
        result = bool(actions.doAction(names.index(sys.argv[5])))
    else:
        raise SystemExit(f"unknown command {command!r}")
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
