#pragma once
// The GM tool's way into a running client: a named shared block holding the
// client's window id, a done byte and a request/answer area, and a window
// message (0x7400) that asks the client to answer. Both sides live here: the
// client registers and answers, the tool finds the client, locks and sends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SharedMemory;
class NamedSemaphore;
}  // namespace platform

constexpr uint32_t kGmRequestMessage = 0x7400;
constexpr size_t kGmShareSize = 8008;
constexpr size_t kGmWindowOffset = 0;
constexpr size_t kGmDoneOffset = 4;
constexpr size_t kGmAreaOffset = 5;
constexpr size_t kGmAreaSize = 4000;
constexpr size_t kGmReplyOffset = 4005;
constexpr size_t kGmReplySize = 4003;
constexpr int kGmMaxNearby = 100;
constexpr int kGmNearbyRange = 1000;
constexpr const char* kGmShareName = "GMShare";

class GmToolBridge {
public:
    explicit GmToolBridge(std::string name = kGmShareName);
    ~GmToolBridge();
    GmToolBridge(const GmToolBridge&) = delete;
    GmToolBridge& operator=(const GmToolBridge&) = delete;

    // Client side. The window id is what remote senders address (the pid).
    bool RegisterWindow(uint32_t windowId);
    void Unregister();
    char* GetRequest();  // the 4000-byte area, null when not mapped
    void SetDone(uint8_t done);

    // Tool side.
    char* GetReply();  // the second area
    // Maps the block; false (with the "no client window" box) when no client
    // is registered.
    bool FindClient();
    // Sends message 0x7400 (kind, lParam) to the registered window and waits
    // for it to be handled; the done byte, 0 when not mapped or not delivered.
    uint8_t Send(uintptr_t kind, intptr_t lParam, uint32_t timeoutMs = 10000);
    uint8_t GetDone() const;
    uint32_t GetWindowId() const;
    bool Lock();
    void Unlock();

    // The semaphore the tools share; the client creates it at start.
    bool OpenSemaphore();
    void CloseSemaphore();

    const std::string& Name() const { return name_; }
    // Another block name (tests run beside a real client); only while unmapped.
    void SetName(const std::string& name);

private:
    bool Map();
    uint8_t* Base() const;

    std::string name_;
    std::unique_ptr<platform::SharedMemory> shm_;
    std::unique_ptr<platform::NamedSemaphore> sem_;
};

// What the handler needs of the game; installed from above. Without it the
// client answers as outside the world.
class IGmWorld {
public:
    virtual ~IGmWorld() = default;
    virtual bool InWorld() = 0;  // game state 14
    // GM commands travel as chat lines with an empty target.
    virtual void SendGmChat(const char* text) = 0;
    // Names of the other players within range of the main player, nearest first.
    virtual std::vector<std::string> CollectNearbyPlayers(int range) = 0;
    // The first live player actor of that name: its name and attribute 42.
    virtual bool FindPlayer(const char* name, std::string* foundName, int* level) = 0;
};
void SetGmWorld(IGmWorld* world);  // null: the neutral default

// The client's bridge (registered by the game device).
GmToolBridge& ClientGmBridge();

// The client's handler of message 0x7400 (lParam is not used).
void HandleGmRequest(uintptr_t kind, intptr_t lParam);
