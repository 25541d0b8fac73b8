#pragma once
// Which local address the system routes traffic to a peer from.
//
// Threads: any thread.
#include <cstdint>

namespace platform {

// The local address that traffic to address:port (network order, host order)
// leaves from: a datagram socket is connected there, which sends nothing.
// 0 when there is no route.
uint32_t LocalAddressToward(uint32_t address, uint16_t port);

}  // namespace platform
