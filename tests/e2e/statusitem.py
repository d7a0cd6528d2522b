"""What a StatusNotifierItem host reads of an item and its menu, and the clicks it sends,
through a connection of its own to the session bus."""

import dbus

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class StatusItem:
    def __init__(self, address, service, path):
        self.bus = dbus.bus.BusConnection(address)
        self.service = service
        self.path = path
        self.item = self.bus.get_object(service, path, introspect=False)

    def close(self):
        self.bus.close()

    def properties(self):
        return self.item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)

    def _menu(self):
        return self.bus.get_object(self.service, self.properties()["Menu"], introspect=False)

    def menu(self):
        """The menu's items as a host shows them when it opens: (id, text), the text as the
        program's own log writes it ("-" a separator, "[x] "/"[ ] " a check box's mark)."""
        menu = self._menu()
        menu.AboutToShow(0, dbus_interface=MENU, signature="i")
        _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU,
                                             signature="iias")
        shown = []
        for child_id, props, _ in children:
            if not props.get("visible", True):
                continue
            if props.get("type") == "separator":
                text = "-"
            else:
                text = str(props["label"])
                if props.get("toggle-type") == "checkmark":
                    text = ("[x] " if props.get("toggle-state") == 1 else "[ ] ") + text
            shown.append((int(child_id), text))
        return shown

    def click(self, item_id):
        self._menu().Event(item_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU, signature="isvu")


def drawn_sizes(pixmaps, rgb, tolerance=16):
    """(width, height) of each image of an IconPixmap that has opaque pixels of about the
    colour rgb (its pixels are ARGB, alpha first)."""
    sizes = []
    for width, height, argb in pixmaps:
        data = bytes(argb)
        if len(data) != width * height * 4:
            continue
        if any(data[i] == 255 and all(abs(data[i + 1 + c] - rgb[c]) <= tolerance for c in range(3))
               for i in range(0, len(data), 4)):
            sizes.append((int(width), int(height)))
    return sizes
