/*
 * Links a GM tool process and a running client through one named shared block. The client stores
 * its window id there; the tool maps the same block, checks that id and sends a window message,
 * which HandleGmRequest serves by reading the request area, writing the answer over it and setting
 * the done byte. Accessors give null or 0 while the block is unmapped, so RegisterWindow or
 * FindClient has to succeed first. Game access goes through g_world, a neutral default until
 * SetGmWorld installs another.
 */
#include "core/gm_tool_bridge.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "platform/msgbox.h"
#include "platform/named_semaphore.h"
#include "platform/remote_messages.h"
#include "platform/shared_memory.h"

namespace {

// Answers false or empty, so HandleGmRequest takes its outside-the-world paths. The methods share
// one flag, so the log gets a single line however many requests arrive.
class NoGmWorld final : public IGmWorld {
public:
    bool InWorld() override {
        Missing();
        return false;
    }
    void SendGmChat(const char*) override { Missing(); }
    std::vector<std::string> CollectNearbyPlayers(int) override {
        Missing();
        return {};
    }
    bool FindPlayer(const char*, std::string*, int*) override {
        Missing();
        return false;
    }

private:
    void Missing() {
        if (logged_) return;
        logged_ = true;
        LogMessage("GM tool: the game world is not available");
    }
    bool logged_ = false;
};

NoGmWorld g_noWorld;
IGmWorld* g_world = &g_noWorld;

// Clearing the whole area first removes the rest of a longer request and supplies the final zero,
// since at most 3,999 bytes are copied.
void WriteAreaText(char* area, const char* text) {
    std::memset(area, 0, kGmAreaSize);
    std::strncpy(area, text, kGmAreaSize - 1);
}

}  // namespace

// Null falls back to the default, so g_world can be called without a check. The object is not
// owned and must outlive its use here.
void SetGmWorld(IGmWorld* world) { g_world = world ? world : &g_noWorld; }

GmToolBridge::GmToolBridge(std::string name)
    : name_(std::move(name)),
      shm_(std::make_unique<platform::SharedMemory>()),
      sem_(std::make_unique<platform::NamedSemaphore>()) {}

GmToolBridge::~GmToolBridge() = default;

// Ignored once the block or the semaphore is open: both take their names from name_, and a change
// in between would pair one block with another block's lock.
void GmToolBridge::SetName(const std::string& name) {
    if (!shm_->IsOpen() && !sem_->IsOpen()) name_ = name;
}

// The block is created when absent, so a successful mapping does not prove that a client runs;
// FindClient therefore tests the window id too.
bool GmToolBridge::Map() {
    if (shm_->IsOpen()) return true;
    return shm_->Open(name_, kGmShareSize, platform::SharedMemory::Mode::OpenOrCreate);
}

uint8_t* GmToolBridge::Base() const { return static_cast<uint8_t*>(shm_->data()); }

bool GmToolBridge::RegisterWindow(uint32_t windowId) {
    // A failed mapping is quiet: the client simply is not reachable.
    if (!Map()) return false;
    bytes::StoreLe32(Base() + kGmWindowOffset, windowId);
    return true;
}

// The id is zeroed before closing because a tool may still have the block mapped and would
// otherwise go on addressing a window that is gone.
void GmToolBridge::Unregister() {
    if (!shm_->IsOpen()) return;
    bytes::StoreLe32(Base() + kGmWindowOffset, 0);
    shm_->Close();
}

char* GmToolBridge::GetRequest() {
    return shm_->IsOpen() ? reinterpret_cast<char*>(Base() + kGmAreaOffset) : nullptr;
}

char* GmToolBridge::GetReply() {
    return shm_->IsOpen() ? reinterpret_cast<char*>(Base() + kGmReplyOffset) : nullptr;
}

void GmToolBridge::SetDone(uint8_t done) {
    if (shm_->IsOpen()) Base()[kGmDoneOffset] = done;
}

uint8_t GmToolBridge::GetDone() const { return shm_->IsOpen() ? Base()[kGmDoneOffset] : 0; }

uint32_t GmToolBridge::GetWindowId() const {
    return shm_->IsOpen() ? bytes::LoadLe32(Base() + kGmWindowOffset) : 0;
}

bool GmToolBridge::FindClient() {
    if (!Map() || GetWindowId() == 0) {
        platform::ShowMessageBox("没有找到客户端窗口！", "GMTOOL", platform::kMbOk);
        return false;
    }
    return true;
}

uint8_t GmToolBridge::Send(uintptr_t kind, intptr_t lParam, uint32_t timeoutMs) {
    if (!shm_->IsOpen()) return 0;
    platform::SendRemoteMessage(GetWindowId(), kGmRequestMessage, kind, lParam, timeoutMs);
    return GetDone();
}

// The default block name gives "GMShare_Sem". Tools exclude each other only when they use the same
// block name.
bool GmToolBridge::OpenSemaphore() { return sem_->IsOpen() || sem_->Open(name_ + "_Sem", 1, 1); }
void GmToolBridge::CloseSemaphore() { sem_->Close(); }
// Opens the semaphore on demand; false means the lock is not held. Call Unlock only after a true
// result, or it releases a turn that belongs to someone else.
bool GmToolBridge::Lock() { return OpenSemaphore() && sem_->Wait(); }
void GmToolBridge::Unlock() {
    if (sem_->IsOpen()) sem_->Release();
}

GmToolBridge& ClientGmBridge() {
    static GmToolBridge bridge;
    return bridge;
}

void HandleGmRequest(uintptr_t kind, intptr_t) {
    GmToolBridge& bridge = ClientGmBridge();
    char* area = bridge.GetRequest();
    if (!area) return;
    // The tool's text is trusted to nothing: the tool shares the area and may
    // rewrite it at any time, so the request is read from a terminated copy.
    char request[kGmAreaSize];
    std::memcpy(request, area, kGmAreaSize);
    request[kGmAreaSize - 1] = 0;
    switch (kind) {
        case 0:
            if (g_world->InWorld())
                g_world->SendGmChat(request);
            else
                WriteAreaText(area, "只能进入游戏后才能发送GM命令");
            // Set on both paths, so for kind 0 a done byte of 1 does not tell whether the chat
            // line was sent.
            bridge.SetDone(1);
            return;
        case 1: {
            // Unlike kind 0, kinds 1 and 2 leave the area and the done byte untouched outside the
            // world.
            if (!g_world->InWorld()) return;
            std::vector<std::string> names = g_world->CollectNearbyPlayers(kGmNearbyRange);
            const int count = names.size() > size_t(kGmMaxNearby) ? kGmMaxNearby : static_cast<int>(names.size());
            // Layout: a 32-bit count, then 32-byte name slots, 4 + 32 * 100 = 3,204 bytes of the
            // 4,000. The name at index 2 starts at 68. The clearing also terminates names cut to
            // 31 bytes.
            std::memset(area, 0, 4 + 32 * kGmMaxNearby);
            bytes::StoreLe32(area, static_cast<uint32_t>(count));
            for (int i = 0; i < count; ++i) std::strncpy(area + 4 + 32 * i, names[static_cast<size_t>(i)].c_str(), 31);
            bridge.SetDone(1);
            return;
        }
        case 2: {
            if (!g_world->InWorld()) return;
            std::string found;
            int level = 0;
            if (!g_world->FindPlayer(request, &found, &level)) return;
            // Cleared only after a successful search. The answer is a 32-byte name slot followed
            // by the level at offset 32, 36 bytes in all.
            std::memset(area, 0, 36);
            std::strncpy(area, found.c_str(), 31);
            bytes::StoreLe32(area + 32, static_cast<uint32_t>(level));
            bridge.SetDone(1);
            return;
        }
        default:
            WriteAreaText(area, "建设中...");
            bridge.SetDone(1);
            return;
    }
}
