// World lists from the directory server: stored, then every reading the
// zone page makes of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/server_directory.h"

// Stores the input as a world list, then selects every world and zone in turn and aborts when a
// count or text exceeds its limit. The directory is static and set up once, so its state carries
// over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs up to twice the list size are let through, so overlong lists are stored too.
    if (size > 2 * kWorldListSize) return 0;
    static CServerDirectory d;
    static bool loaded = d.LoadFromText("diraddr = { { name = 'fuzz', addr = { 'a:1' } } }");
    if (!loaded) std::abort();
    std::vector<uint8_t> list(data, data + size);
    d.StoreWorldList(list.data(), list.size());
    if (d.GetWorldCount() > kMaxWorlds) std::abort();
    for (int i = 0; i < d.GetWorldCount(); ++i) {
        WorldView w = d.GetWorld(i);
        if (w.zoneCount() > kMaxZones || w.name().size() > 16 || w.host().size() > 32) std::abort();
        // The zone calls below take no world index, so the world has to be selected first.
        d.SelectWorld(i);
        for (int z = 0; z < d.GetZoneCount(); ++z) {
            d.SelectZone(z);
            if (d.GetZone(z).addressCount() > kMaxZoneAddresses) std::abort();
            ZoneAddressPick pick;
            if (d.PickZoneAddress(w.id(), d.GetZone(z).id(), &pick) && pick.main.size() > 21) std::abort();
            d.GetSuggestZoneConnection();
            d.ZoneOfSameAddresses(z);
            d.FormatServerLine();
        }
        int ids[8];
        d.ListSameAddressZones(ids, 8);
    }
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < d.IdcCount(t); ++i) d.IdcWorld(t, i);
    int wi = 0, zi = 0;
    d.SuggestServer(&wi, &zi);
    return 0;
}
