#include "shell/gtk/accessibility_bus.hpp"

#include <gio/gio.h>

#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk {
namespace {

// A connection of its own, closed once answered: the process's shared one would stay open for good.
gpointer ask_for_accessibility_bus(gpointer) {
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!address) return nullptr;
    GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!bus) return nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    return nullptr;
}

}  // namespace

void wake_accessibility_bus() {
    // The web view passes the accessibility bus's address to its page process. It asks the session for it,
    // and waits, on the main thread just before that process starts; a session that starts the bus on demand
    // takes some 15 ms to answer the first asker. Asked here, the bus starts while the window is being built,
    // and the web view's own question is answered at once. With the address in the environment the web view
    // asks nobody, and neither does this.
    if (g_getenv("AT_SPI_BUS_ADDRESS")) return;
    if (GThread* thread = g_thread_try_new("a11y-bus", ask_for_accessibility_bus, nullptr, nullptr)) {
        g_thread_unref(thread);
    }
}

}  // namespace ovelo::gtk
