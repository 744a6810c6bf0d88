#!/usr/bin/python3
"""A stand-in for the desktop portal's remote-desktop interface on a private session bus:
it answers CreateSession, SelectDevices and Start at once (as a user who allows), and
writes every call, with the keysyms of NotifyKeyboardKeysym, one line each to LOG.

    fake_portal.py LOG [deny]
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
log_path = sys.argv[1]
deny = len(sys.argv) > 2 and sys.argv[2] == "deny"


def record(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.sessions = 0

    def _answer(self, sender, options, results, response=0):
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), options["handle_token"])
        request = Request(self.bus, path)
        GLib.timeout_add(10, lambda: (request.Response(dbus.UInt32(response), results), False)[1])
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "AvailableDeviceTypes":
            return dbus.UInt32(7)
        if name == "version":
            return dbus.UInt32(2)
        raise dbus.exceptions.DBusException("no such property")

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.sessions += 1
        record("CreateSession")
        handle = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), options["session_handle_token"])
        return self._answer(sender, options, {"session_handle": dbus.String(handle)})

    @dbus.service.method(IFACE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        record("SelectDevices types=%d persist_mode=%d" % (options.get("types", 0),
                                                           options.get("persist_mode", 0)))
        return self._answer(sender, options, {})

    @dbus.service.method(IFACE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        record("Start")
        if deny:
            return self._answer(sender, options, {}, response=1)
        return self._answer(sender, options, {"devices": dbus.UInt32(1)})

    @dbus.service.method(IFACE, in_signature="oa{sv}iu")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        record("key %x %s" % (keysym, "down" if state else "up"))


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
portal = Portal(bus)
record("ready")
GLib.MainLoop().run()
