#pragma once
// The packets of the password-verification exchange: three builders of the
// verification packet, the parser of the verification reply and the fetch of
// two data blocks from a list server. Framed with a start byte 2 and an end
// byte 3; integers big-endian; the password proof under the chained TEA mode.
#include <cstddef>
#include <cstdint>
#include <stop_token>

inline constexpr int kLoginPacketSize = 64;
inline constexpr int kLoginPacketNameBase = 71;
inline constexpr int kListRequestSize = 14;
inline constexpr int kListReplyLimit = 20480;
inline constexpr int kLoginReplyPlainLimit = 2048;
inline constexpr int kServerListMax = 256;
// What the keys-out buffers receive: the proof key D, then the packet key.
inline constexpr int kLoginKeysSize = 32;

// The fixed 64-byte packet (command 130) under the default key.
int BuildLoginPacket(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut);
int BuildLoginPacketCopy(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut);
// The command-55 packet under 16 random printable characters. The packet is
// zeroed first, so no bytes of the caller's buffer leave with it.
int BuildLoginPacketRandomKey(uint8_t* packet, uint32_t account, const uint8_t digest[16], uint8_t* keysOut);
// With a name and data: 71 + name length + data length bytes (lengths up to
// 65535 each; the caller's buffer must hold the total).
int BuildLoginPacketWithName(uint8_t* packet, int* length, const char* name, const uint8_t* data, int dataLength,
                             uint32_t account, const uint8_t digest[16], uint8_t* keysOut);

// -5 when block 2 deciphered into a server list (copied to list, *status 0),
// -3 for any malformed or undecipherable reply.
int ParseLoginReply(const uint8_t* reply, int replyLength, const uint8_t key[16], uint8_t* list, int listCapacity,
                    int* status);

// list: entry count (u16) and 6-byte entries (IPv4 in network order, port).
// 0, or -1. Capacities are in/out: room on entry, bytes written on return.
// Every wait (connect, request, reply) is sliced and ends soon after stop is
// requested; the walk then ends with -1.
int FetchFromServerList(const uint8_t* list, int listLength, uint32_t account, uint8_t* blockA, int* capacityA,
                        uint8_t* blockB, int* capacityB, int timeoutMs, std::stop_token stop = {});
// 0, -1 (the exchange failed or was stopped) or -2 (no connection).
int FetchFromServer(const char* url, uint32_t account, uint8_t* blockA, int* capacityA, uint8_t* blockB, int* capacityB,
                    int timeoutMs, std::stop_token stop = {});

// The key client and server share for the fixed packets.
const uint8_t* DefaultLoginKey();
