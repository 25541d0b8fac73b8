// SDL opens a D-Bus session when it can, and libdbus starts a session daemon
// by itself when an X display is set but no bus is: the tests want neither
// the daemon nor the library's buffers that live to the end of the process.
#include <cstdlib>

namespace {

struct NoSessionBus {
    NoSessionBus() { setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0); }
} g_noSessionBus;

}  // namespace
