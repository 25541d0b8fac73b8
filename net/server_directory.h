#pragma once
// The server directory: the clusters of directory servers named in
// svaddr.txt, the world list the chosen cluster's directory server sends, the
// selection of cluster, world and zone, and the rules that pick a zone
// address. World and zone records stay in the wire layout of the world list
// (the account data caches the same bytes), read through small accessors.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/random.h"

inline constexpr int kMaxWorlds = 96;
inline constexpr int kMaxZones = 6;
inline constexpr int kMaxZoneAddresses = 2;
inline constexpr int kMaxDirAddresses = 4;
inline constexpr int kWorldRecordSize = 388;
inline constexpr int kZoneRecordSize = 56;
inline constexpr int kAddressEntrySize = 18;
// The world list as message 240 carries it after its operation byte.
inline constexpr int kWorldListTextSize = 16;
inline constexpr int kWorldListSize = 1 + kWorldListTextSize + kMaxWorlds * kWorldRecordSize + 12;

// World record offsets.
inline constexpr int kWorldZoneCount = 17, kWorldZones = 18, kWorldHost = 354, kWorldNetType = 386, kWorldMerged = 387;
// Zone record offsets.
inline constexpr int kZoneStatus = 17, kZonePvp = 18, kZoneAddressCount = 19, kZoneAddresses = 20;

struct ZoneAddressEntry {
    uint32_t ip = 0;  // first octet in the top byte
    uint16_t port = 0;
    uint16_t version = 0;
    uint8_t netType = 0;
    uint8_t extCount = 0;
    uint32_t extIp = 0;
    uint16_t extPort = 0;
};

// A zone record (56 bytes) read in place.
class ZoneView {
public:
    explicit ZoneView(const uint8_t* rec = nullptr) : r_(rec) {}
    bool valid() const { return r_ != nullptr; }
    uint8_t id() const { return r_[0]; }
    std::string name() const;
    uint8_t status() const { return r_[kZoneStatus]; }
    uint8_t pvp() const { return r_[kZonePvp]; }
    // Clamped to the two entries a record holds.
    int addressCount() const;
    ZoneAddressEntry address(int i) const;
    // The extended-connection byte of the first entry.
    uint8_t extFlag() const { return addressCount() > 0 ? address(0).extCount : 0; }
    const uint8_t* data() const { return r_; }

private:
    const uint8_t* r_;
};

// A world record (388 bytes, plus the directory's average status) read in place.
class WorldView {
public:
    explicit WorldView(const uint8_t* rec = nullptr) : r_(rec) {}
    bool valid() const { return r_ != nullptr; }
    uint8_t id() const { return r_[0]; }
    std::string name() const;
    // Clamped to the six records a world holds.
    int zoneCount() const;
    ZoneView zone(int i) const { return ZoneView(r_ + kWorldZones + i * kZoneRecordSize); }
    std::string host() const;
    int netType() const;  // 0..2; other values count as 0
    uint8_t merged() const { return r_[kWorldMerged]; }
    uint8_t averageStatus() const { return r_[kWorldRecordSize]; }
    const uint8_t* data() const { return r_; }

private:
    const uint8_t* r_;
};

// Latency look-ups the directory asks of the zone pinger; without them every
// world is unmeasured (2000 ms) and no address answers (-1).
struct DirectoryLatency {
    std::function<int(int worldId)> worldLatency;
    // One address's round trip: blocks up to 2 s, so only workers call it
    // (through a ZoneAddressPick); ends early when asked to stop.
    std::function<int(const char* dottedAddress, const std::stop_token& stop)> measureUrl;
    // A round trip measured before, without waiting; false while unknown.
    std::function<bool(const char* dottedAddress, int* ms)> knownUrl;
    std::function<std::string(int worldId)> latencyText;
    // The selected world's speed text is kept up to date in text (length bytes).
    std::function<void(int worldId, char* text, int length)> watchWorld;
    // A world list was stored: measuring starts over.
    std::function<void(const uint8_t* list, size_t size)> worldListStored;
};

// A zone address picked on the main thread and decided on a worker: the
// address, the further one that may be faster, and how to choose.
struct ZoneAddressPick {
    std::string main;        // "a.b.c.d:port"
    std::string further;     // empty without a further address
    std::string mainHost, furtherHost;  // what is measured ("a.b.c.d")
    int decided = -1;        // 0 main, 1 further: no measuring; -1 the faster
    // An unmeasured main address loses to a measured further one.
    bool unmeasuredMainLoses = true;
    std::function<int(const char*, const std::stop_token&)> measure;
    // The address to connect to. Measures (blocking) unless decided; a stop
    // request gives the main address at once.
    std::string Resolve(const std::stop_token& stop = {}) const;
};

class CServerDirectory {
public:
    struct Cluster {
        std::string name;  // at most 31 bytes
        std::vector<std::string> addresses;  // at most 4, each at most 127 bytes
    };

    explicit CServerDirectory(const char* path);
    CServerDirectory() = default;
    // Clusters from script text (the file's contents).
    bool LoadFromText(const char* text);

    void SetClusterIndex(int i);
    int GetClusterIndex() const { return cluster_; }
    int GetClusterCount() const { return static_cast<int>(clusters_.size()); }
    const char* GetCurrentClusterName() const;
    const char* GetClusterName(int i) const;  // "" outside the list
    // Round-robin over the current cluster's addresses; null without any.
    const char* NextDirAddress();
    void StepBackDirAddress();
    void SetDirCursor(int i) {
        if (i >= 0 && i < GetDirAddressCount()) cursor_ = i;
    }
    // The index NextDirAddress answers next (0 without addresses).
    int GetDirCursor() const { return cursor_ < GetDirAddressCount() ? cursor_ : 0; }
    int GetDirAddressCount() const;
    const char* GetDirAddress(int i) const;

    // A received list (kWorldListSize bytes, counts clamped).
    void StoreWorldList(const uint8_t* list, size_t size);
    bool HasWorldList() const;
    int GetWorldCount() const;
    WorldView GetWorld(int i) const;
    WorldView FindWorldById(int id) const;
    int FindWorldIndex(const WorldView& w) const;
    void SelectWorld(int i);
    void SelectWorldById(int id);
    int GetWorldIndex() const { return world_; }
    WorldView GetCurrentWorld() const { return GetWorld(world_); }
    std::string GetWorldName() const { return GetCurrentWorld().valid() ? GetCurrentWorld().name() : ""; }
    int GetWorldId() const { return GetCurrentWorld().valid() ? GetCurrentWorld().id() : 0; }
    bool IsMergedWorld() const { return GetCurrentWorld().valid() && GetCurrentWorld().merged(); }
    int32_t GetLatencyLimit() const;
    int32_t GetSortFlag() const;
    uint32_t GetListStamp() const;

    int GetZoneCount() const;
    ZoneView GetZone(int i) const;
    void SelectZone(int i);
    void SelectZoneById(int id);
    int GetZoneIndex() const { return zone_; }
    ZoneView GetCurrentZone() const { return GetZone(zone_); }
    std::string GetZoneName() const { return GetCurrentZone().valid() ? GetCurrentZone().name() : ""; }
    int GetZoneId() const { return GetCurrentZone().valid() ? GetCurrentZone().id() : 0; }
    int GetZoneVersion() const;

    // The zone's address pick, without measuring (main thread); false when
    // the world or zone is unknown or has no address.
    bool PickZoneAddress(int worldId, int zoneId, ZoneAddressPick* out);
    // 1 or 2 from the latencies measured so far (the entry's own type until
    // both addresses have been measured); 0 without an address.
    int GetSuggestZoneConnection();
    bool SuggestServer(int* worldIndex, int* zoneIndex);
    const char* FormatServerLine();
    int ZoneOfSameAddresses(int i) const;
    int ListSameAddressZones(int* out, int capacity) const;

    // Worlds by network type (0..2; list 2 stays empty).
    int IdcCount(int type) const;
    WorldView IdcWorld(int type, int i) const;

    // The player's network choice for the address pick (1 or 2; else none).
    void SetNetChoice(int choice) { netChoice_ = choice; }
    int GetNetChoice() const { return netChoice_; }
    DirectoryLatency& latency() { return latency_; }
    const char* GetLatencyText() const { return latencyText_; }
    // Seeds of the address picks (tests fix them).
    RandomGenerator& random() { return random_; }

private:
    Cluster* CurrentCluster();
    const Cluster* CurrentCluster() const;
    const uint8_t* ListBlock() const;
    void RebuildIdcLists();
    int PickAddress(const ZoneView& z);
    static bool SameAddresses(const ZoneView& a, const ZoneView& b);

    std::vector<Cluster> clusters_;
    // One world-list block per cluster: the list header, then 96 records of
    // 389 bytes (the record and its average status), then limit, sort, stamp.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> lists_;
    std::vector<int> idc_[3];
    int cluster_ = 0, world_ = 0, zone_ = 0, cursor_ = 0;
    int netChoice_ = 0;
    char latencyText_[50] = {};
    char serverLine_[512] = {};
    DirectoryLatency latency_;
    RandomGenerator random_;
};
