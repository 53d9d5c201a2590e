#!/usr/bin/python3
"""Reads the running program through AT-SPI, the way a screen reader such as Orca does.

  screen_reader.py controls   every control of every window of the program, one line each:
                              "<window>: <role>: <name>", then " -- <description>" if it has one
  screen_reader.py tab COUNT  presses Tab COUNT times in the active window (with xdotool) and
                              prints what each focus change announces: "<role>: <name>"

A control is anything a user can reach with the keyboard or press: what a screen reader names
when it lands on it. Either command exits 1, after printing, when a control's name has no word in
it (empty, a symbol, a lone letter): a screen reader would read such a name out as a glyph.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Wispen"
PRESSABLE_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_COMBO_BOX,
}
# The toolkit's own parts that a screen reader reaches through the control they belong to.
PART_ROLES = {pyatspi.ROLE_SCROLL_BAR}


def in_words(name):
    """Whether the name holds a word of two letters or more."""
    run = 0
    for character in name or "":
        run = run + 1 if character.isalpha() else 0
        if run >= 2:
            return True
    return False


def find_application(seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == APP_NAME:
                return application
        time.sleep(0.2)
    sys.exit(f"no application named {APP_NAME} on the accessibility bus")


def window_label(frame):
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return f"{frame.name} {extents.width}x{extents.height}"


def is_control(accessible):
    role = accessible.getRole()
    if role in PART_ROLES:
        return False
    return role in PRESSABLE_ROLES or accessible.getState().contains(pyatspi.STATE_FOCUSABLE)


def controls_of(accessible):
    for child in accessible:
        if child is None or child.getRole() in PART_ROLES:
            continue
        if is_control(child):
            yield child
        # A text field's or spin box's own parts are read with it.
        if child.getRole() not in PRESSABLE_ROLES:
            yield from controls_of(child)


def list_controls():
    application = find_application()
    glyphs = []
    for frame in application:
        if frame is None or not frame.getState().contains(pyatspi.STATE_SHOWING):
            continue
        label = window_label(frame)
        for control in controls_of(frame):
            line = f"{label}: {control.getRoleName()}: {control.name}"
            if control.description:
                line += f" -- {control.description}"
            print(line)
            if not in_words(control.name):
                glyphs.append(line)
    return glyphs


def tab_through(count):
    find_application()
    heard = []
    loop = GLib.MainLoop()

    def on_focus(event):
        if event.detail1 != 1 or event.host_application.name != APP_NAME:
            return
        source = event.source
        heard.append(f"{source.getRoleName()}: {source.name}")

    def press_tab(remaining):
        if remaining == 0:
            # The last focus change may still be on its way.
            GLib.timeout_add(1000, loop.quit)
            return False
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        GLib.timeout_add(300, press_tab, remaining - 1)
        return False

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # Time for the registry to pass the new listener on before the first key.
    GLib.timeout_add(500, press_tab, count)
    GLib.timeout_add_seconds(count + 30, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    for line in heard:
        print(line)
    return [line for line in heard if not in_words(line.split(": ", 1)[1])]


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "controls":
        glyphs = list_controls()
    elif len(sys.argv) == 3 and sys.argv[1] == "tab":
        glyphs = tab_through(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
    for line in glyphs:
        print(f"NOT IN WORDS: {line}")
    return 1 if glyphs else 0


if __name__ == "__main__":
    sys.exit(main())
