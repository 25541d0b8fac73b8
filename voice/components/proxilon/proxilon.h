#pragma once
// Results of the relay network component (Proxilon.so) beyond the common
// ones; the session shows a failed Init's code in hexadecimal.
#include "core/component.h"

// The block names no relay address or port.
inline constexpr HResult kProxilonNoRelay = static_cast<HResult>(0x80040A01u);
// The relay could not be reached directly.
inline constexpr HResult kProxilonConnectRefused = static_cast<HResult>(0x80040A02u);
// The proxy the block names could not be reached or refused the tunnel.
inline constexpr HResult kProxilonProxyRefused = static_cast<HResult>(0x80040A03u);
// The block is short or its lengths or proxy fields are not usable.
inline constexpr HResult kProxilonBadBlock = static_cast<HResult>(0x80040A04u);
// No relay link yet (before INIT_OK) or no more.
inline constexpr HResult kProxilonNotReady = static_cast<HResult>(0x80040A05u);
