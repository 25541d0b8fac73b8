#pragma once
// The version-server check: before logging into a zone newer than this
// client, ask a version server (addresses from update.cfg) whether an upgrade
// is needed. A fixed 20-byte request of big-endian words and a 212-byte
// reply, then an optional entry list and endpoint records. Runs on the zone
// worker; boxes go out through the box callback.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/random.h"

inline constexpr int kVersionReplyArea = 1240;
inline constexpr int kVersionReplyHead = 212;
inline constexpr int kVersionRequestSize = 20;
inline constexpr int kVersionEntryArea = 1024;
inline constexpr int kVersionEndpointSize = 264;
inline constexpr int kVersionTextMax = 80;
inline constexpr int kVersionReceiveLimitMs = 10000;

struct VersionConfig {
    uint32_t version = 0;
    uint16_t port = 0;
    std::string web, exe, app;
    std::vector<std::string> addresses;  // shuffled
};

// The reply area in host order (the layout the updater receives).
struct VersionReply {
    int32_t code = 0;
    int32_t value1 = 0, value2 = 0;
    uint32_t requiredVersion = 0;
    int32_t value4 = 0;
    int32_t noticeLength = 0;
    char notice[kVersionTextMax + 1] = {};
    int32_t secondLength = 0;
    char second[kVersionTextMax + 1] = {};
    uint32_t endpointAddress[3] = {};
    uint32_t endpointValue[3] = {};
    int32_t entryCount = 0;  // 8-byte entries read
    uint32_t entryType[kVersionEntryArea / 8] = {};
    uint32_t entryValue[kVersionEntryArea / 8] = {};
};

// "a.b.c.d" packed; missing parts count as 0 and nothing beyond the text is read.
uint32_t ParseDottedVersion(const char* text);
// 1, or -1 when the file cannot be read or names no address. The shuffle
// uses its own generator.
int ReadVersionConfig(const char* path, VersionConfig* out, RandomGenerator& random);
int WriteUserDat(const char* path, uint32_t account, uint32_t worldId);
// Converts the 212-byte head (network order) into reply; texts cut at 80
// and terminated. false for a short head.
bool ParseVersionReplyHead(const uint8_t* head, size_t size, VersionReply* reply);
// Adds the entries of an entry list (count bytes, 8 per entry) to reply.
void ParseVersionEntries(const uint8_t* data, size_t size, VersionReply* reply);
// The reply area as the updater receives it: kVersionReplyArea bytes in host
// (little-endian) order, the endpoint addresses as they came, the entry
// count as the byte count of the list.
void WriteVersionReplyArea(const VersionReply& reply, uint8_t out[kVersionReplyArea]);
// The reply of the check that last asked for an upgrade (box 114), kept for
// the player's answer; the zone worker writes it, the main thread reads it.
void KeepUpgradeReply(const VersionReply& reply);
VersionReply KeptUpgradeReply();

struct VersionCheckHooks {
    std::function<void(int code, const char* text, int value)> box;
    std::function<void(uint32_t ms)> sleep;  // returns early when asked to stop
    std::function<bool()> stopped;
    // The worker's stop request: it also ends a connect (and a proxy's
    // handshake) within a slice.
    std::stop_token stop;
    // Told each address before it is tried (the traffic log, tests).
    std::function<void(const std::string& address)> attempt;
    std::string configPath = "update.cfg";
    std::string userDatPath = "user.dat";
    uint32_t updaterVersion = 0;
};
// 1 when a reply was read, -1 on failure (the failure box has been shown,
// except when the configuration is missing or the check was stopped).
int VersionServerCheck(uint32_t account, uint32_t worldId, const VersionCheckHooks& hooks, VersionReply* reply);
