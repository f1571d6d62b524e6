#!/usr/bin/python3
"""A stand-in for a file manager: one small X window that offers the given file URIs as text/uri-list
when dragged with the first mouse button. Usage: drag_source.py X Y URI...
Prints "ready WINDOW_ID" once it is on screen and "drag-end" when a drag it started is over."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]

window = Gtk.Window(title="drag source")
window.set_default_size(160, 160)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)

box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                    Gdk.DragAction.COPY)
box.connect("drag-data-get", lambda _w, _ctx, selection, _info, _time: selection.set_uris(uris))
box.connect("drag-end", lambda *_: print("drag-end", flush=True))
window.connect("destroy", Gtk.main_quit)


def on_mapped(*_):
    print("ready", GdkX11.X11Window.get_xid(window.get_window()), flush=True)


window.connect("map-event", on_mapped)
window.show_all()
Gtk.main()
