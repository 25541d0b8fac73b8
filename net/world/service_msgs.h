#pragma once
// NPC services, storage and the family stash, NPC shops, the transport
// list, colour-jade consignment, player stalls, pets, owe options and
// revive offers: the panels these messages open and fill.
#include <array>
#include <cstdint>

void OnStorageMsg(const uint8_t* body, int length);     // 24
void OnShopList(const uint8_t* body, int length);       // 25
void OnNpcServiceMsg(const uint8_t* body, int length);  // 30
void OnTransportList(const uint8_t* body, int length);  // 34
void OnJadeConsignMsg(const uint8_t* body, int length); // 36
void OnStallMsg(const uint8_t* body, int length);       // 38
void OnPetMsg(const uint8_t* body, int length);         // 43
void OnMessage45(const uint8_t* body, int length);      // 45: sub 18 is the family stash
void OnFamilyStashMsg(const uint8_t* body, int length); // 45 sub 18, body after the 18
void OnOweOption(const uint8_t* body, int length);      // 54
void OnReviveOffer(const uint8_t* body, int length);    // 55

// Module state the handlers fill and the requests and the UI read: the
// storage's open flag (the storage-close request clears it, map entry too)
// and its two pages, the stall view and the serial a stall purchase sends.
struct ServicePanels {
    bool storageOpen = false;
    bool storageTwoPages = false;
    int32_t stallOwnView = 0;
    int32_t stallSerial = 0;
    int32_t taxRate = 0;
    uint8_t transportList[5634] = {};
    // The gems of the inlay window already sent (one request each); the
    // window's opening clears the marks.
    std::array<bool, 5> inlaySent = {};
};
ServicePanels& GetServicePanels();
void ResetServicePanels();

// The transport list's entry (44-byte entries after an i16 count): its two
// values and name; false outside the list.
bool GetTransportEntry(int index, int32_t& value1, int32_t& value2, const char** name);
// The destination id a transport request sends for the list's entry (its
// first u16), or -1 outside the list.
int32_t GetTransportDestination(int index);
// The stall entry's item id and count (185-byte entries).
int32_t StallEntryItemId(const uint8_t* entry);
int32_t StallEntryCount(const uint8_t* entry);
