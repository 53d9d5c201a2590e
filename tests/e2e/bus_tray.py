#!/usr/bin/python3
"""The tray of a desktop that hosts icons over D-Bus, for the end-to-end tests, and the clicks a
user makes on it.

  bus_tray.py serve RECORD [--no-notifications] [--no-host]
      On the session bus: a status-notifier watcher (org.kde.StatusNotifierWatcher) with one host
      registered (none with --no-host), and a notification service
      (org.freedesktop.Notifications) unless left out.
      Each registered icon and each notification received is written to RECORD as one JSON line;
      the first line, {"kind": "ready"}, says that everything is on the bus. Ends on SIGTERM.
  bus_tray.py icon                the icon the watcher has, when it has exactly one
  bus_tray.py activate            the host's primary click on the icon (Activate)
  bus_tray.py menu                the icon's menu entries as the host reads them
                                  (com.canonical.dbusmenu), one a line, "---" for a separator
  bus_tray.py click TEXT          clicks the menu entry that reads TEXT, as the host does
  bus_tray.py balloon RECORD TITLE TEXT
                                  succeeds when a notification with exactly this title and text
                                  was received
  bus_tray.py balloons RECORD     prints every notification received, one JSON object a line

The watcher and the notification service speak the published interfaces only as far as a
program with a tray icon uses them.
"""

import json
import os
import signal
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

# A program asks the watcher for its properties through a proxy built from this description, so
# the properties must be in it; dbus-python describes methods and signals only.
WATCHER_INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="data" type="s" direction="out"/></method>
  </interface>
</node>
"""


class Record:
    def __init__(self, path):
        self.path = path

    def write(self, entry):
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Watcher(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.record = record
        self.items = []
        self.hosts = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names either its bus name or, on the caller's own connection, its object path.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        item = name + path
        if item not in self.items:
            self.items.append(item)
            self.record.write({"kind": "item", "item": item})
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        if service not in self.hosts:
            self.hosts.append(service)
            self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.hosts)),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        values = self.properties()
        if interface != WATCHER or name not in values:
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")
        return values[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties() if interface == WATCHER else {}

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return WATCHER_INTROSPECTION

    def owner_changed(self, name, old_owner, new_owner):
        if new_owner:
            return
        for item in [i for i in self.items if i.startswith(name + "/")]:
            self.items.remove(item)
            self.record.write({"kind": "item gone", "item": item})
            self.StatusNotifierItemUnregistered(item)


class Notifications(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, NOTIFICATIONS_PATH)
        self.record = record
        self.last_id = 0

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        self.record.write({"kind": "notification", "app": str(app_name), "title": str(summary),
                           "text": str(body), "timeout": int(timeout)})
        return self.last_id

    @dbus.service.method(NOTIFICATIONS, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NOTIFICATIONS, out_signature="ssss")
    def GetServerInformation(self):
        return ["bus_tray", "wispen tests", "1", "1.2"]

    @dbus.service.method(NOTIFICATIONS, in_signature="u")
    def CloseNotification(self, notification):
        self.NotificationClosed(notification, 3)

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, notification, reason):
        pass


def serve(record_path, notifications, host):
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    record = Record(record_path)
    keep = [Watcher(bus, record)]
    watcher_name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    # The host is this same process, as in a panel that is its own watcher.
    names = [watcher_name]
    if host:
        host_name = dbus.service.BusName("org.kde.StatusNotifierHost-%d" % os.getpid(), bus)
        keep[0].RegisterStatusNotifierHost(host_name.get_name(), sender=bus.get_unique_name())
        names.append(host_name)
    if notifications:
        keep.append(Notifications(bus, record))
        names.append(dbus.service.BusName(NOTIFICATIONS, bus, do_not_queue=True))
    record.write({"kind": "ready"})
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()
    # Gone at once: the bus may be ending too, and releasing names on it would only complain.
    sys.stdout.flush()
    os._exit(0)


def the_item(bus):
    watcher = bus.get_object(WATCHER, WATCHER_PATH)
    items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)
    if len(items) != 1:
        sys.exit("expected one icon, the watcher has %d" % len(items))
    name, _, path = str(items[0]).partition("/")
    return bus.get_object(name, "/" + path), name


def menu_entries(bus):
    item, name = the_item(bus)
    menu_path = item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
    menu = bus.get_object(name, menu_path)
    # A host asks before it shows the menu, so that the program can bring it up to date.
    menu.AboutToShow(0, dbus_interface=MENU)
    _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
    entries = []
    for child in children:
        entry_id, props, _ = child
        if not props.get("visible", True):
            continue
        if props.get("type") == "separator":
            entries.append((entry_id, "---"))
        else:
            entries.append((entry_id, str(props.get("label", ""))))
    return menu, entries


def notifications_in(record_path):
    with open(record_path, encoding="utf-8") as lines:
        return [e for e in map(json.loads, lines) if e["kind"] == "notification"]


def main(argv):
    if len(argv) >= 2 and argv[0] == "serve":
        serve(argv[1], "--no-notifications" not in argv[2:], "--no-host" not in argv[2:])
        return 0
    if len(argv) == 4 and argv[0] == "balloon":
        wanted = {"title": argv[2], "text": argv[3]}
        return 0 if any(n["title"] == wanted["title"] and n["text"] == wanted["text"]
                        for n in notifications_in(argv[1])) else 1
    if len(argv) == 2 and argv[0] == "balloons":
        for n in notifications_in(argv[1]):
            print(json.dumps(n, ensure_ascii=False))
        return 0
    bus = dbus.SessionBus()
    if argv == ["icon"]:
        item, name = the_item(bus)
        print(name + item.object_path)
        return 0
    if argv == ["activate"]:
        the_item(bus)[0].Activate(0, 0, dbus_interface=ITEM)
        return 0
    if argv == ["menu"]:
        for _, label in menu_entries(bus)[1]:
            print(label)
        return 0
    if len(argv) == 2 and argv[0] == "click":
        menu, entries = menu_entries(bus)
        for entry_id, label in entries:
            if label == argv[1]:
                # An entry may open a dialog that waits for the user before the program answers;
                # a host goes on without the answer.
                menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
                           dbus_interface=MENU, ignore_reply=True)
                return 0
        sys.exit("no menu entry reads %r" % argv[1])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
