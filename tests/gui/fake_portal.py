#!/usr/bin/python3
"""A stand-in for the desktop portal's remote-desktop interface on a private session bus:
it answers CreateSession, SelectDevices and Start at once (as a user who allows), and
writes every call, with the keysyms of NotifyKeyboardKeysym, one line each to LOG.

A Start asked to persist hands out a restore token (token-1, token-2, ...); each is good
for one later SelectDevices, as a real portal's.

    fake_portal.py LOG [deny] [refuse-token] [no-persist] [version=N] [reorder]
                       [stall=N] [fail-key=N]

deny: the user refuses. refuse-token: a restore token it did not hand out (or handed out
and used) fails the Start with response 2. no-persist: it never hands out a token.
version=N: the interface's version (2 by default; 1 has no persist_mode).
reorder: as the real portal, which handles each call on a thread of its own, key calls
that overlap reach the compositor in another order: each is held for a moment, and one
that comes while others are held goes on first. stall=N: the N-th key call is handed on
but never answered. fail-key=N: the N-th key call is answered with an error and not
handed on. A session's Close is written as "Close".
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
log_path = sys.argv[1]
flags = sys.argv[2:]
deny = "deny" in flags
refuse_token = "refuse-token" in flags
no_persist = "no-persist" in flags


def number(name, default):
    return next((int(f.split("=", 1)[1]) for f in flags if f.startswith(name + "=")), default)


version = number("version", 2)
reorder = "reorder" in flags
stall = number("stall", 0)
fail_key = number("fail-key", 0)


def record(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        record("Close")
        self.remove_from_connection()
        del portal.session_objects[self.path]


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.sessions = 0
        self.handed = 0
        self.valid = set()  # tokens handed out and not used yet
        self.asked = {}     # session: (persist_mode, restore_token)
        self.keys = 0
        self.session_objects = {}
        self.held = []      # key calls not handed on yet, the next first

    def _answer(self, sender, options, results, response=0):
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), options["handle_token"])
        request = Request(self.bus, path)
        def respond():
            request.Response(dbus.UInt32(response), results)
            request.remove_from_connection()  # answered: the path may be used again
            return False
        GLib.timeout_add(10, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "AvailableDeviceTypes":
            return dbus.UInt32(7)
        if name == "version":
            return dbus.UInt32(version)
        raise dbus.exceptions.DBusException("no such property")

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.sessions += 1
        record("CreateSession")
        handle = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), options["session_handle_token"])
        if handle not in self.session_objects:  # a session never closed keeps its path
            self.session_objects[handle] = Session(self.bus, handle)
        return self._answer(sender, options, {"session_handle": dbus.String(handle)})

    @dbus.service.method(IFACE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        line = "SelectDevices types=%d" % options.get("types", 0)
        if "persist_mode" in options:
            line += " persist_mode=%d" % options["persist_mode"]
        token = str(options["restore_token"]) if "restore_token" in options else None
        if token is not None:
            line += " restore_token=" + token
        record(line)
        self.asked[str(session)] = (int(options.get("persist_mode", 0)), token)
        return self._answer(sender, options, {})

    @dbus.service.method(IFACE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        record("Start")
        persist, token = self.asked.get(str(session), (0, None))
        known = token in self.valid
        self.valid.discard(token)
        if deny:
            return self._answer(sender, options, {}, response=1)
        if token is not None and not known and refuse_token:
            return self._answer(sender, options, {}, response=2)
        results = {"devices": dbus.UInt32(1)}
        if persist == 2 and not no_persist:
            self.handed += 1
            results["restore_token"] = dbus.String("token-%d" % self.handed)
            self.valid.add(results["restore_token"])
        return self._answer(sender, options, results)

    @dbus.service.method(IFACE, in_signature="oa{sv}iu", async_callbacks=("reply", "error"))
    def NotifyKeyboardKeysym(self, session, options, keysym, state, reply, error):
        self.keys += 1
        line = "key %x %s" % (keysym, "down" if state else "up")
        if self.keys == fail_key:
            error(dbus.exceptions.DBusException("no such device",
                                                name="org.freedesktop.DBus.Error.Failed"))
            return
        answer = (lambda: None) if self.keys == stall else reply
        if not reorder:
            record(line)
            answer()
            return
        self.held.insert(0, (line, answer))
        if len(self.held) == 1:
            GLib.timeout_add(30, self._hand_on)

    def _hand_on(self):
        held, self.held = self.held, []
        for line, answer in held:
            record(line)
            answer()
        return False


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
portal = Portal(bus)
record("ready")
GLib.MainLoop().run()
