#pragma once
// The block of named shared memory the launcher and the client exchange: the
// launcher leaves a fresh tick stamp and a log-in text, the client marks that
// it has taken over and later hands control back through the state word.
#include <cstdint>

#include "platform/shared_memory.h"

class LauncherChannel {
public:
    // Layout offsets of the large (version >= 150) and small blocks.
    static constexpr uint32_t kIdOffset = 4;
    static constexpr uint32_t kIdSize = 32;
    static constexpr uint32_t kRecordSize = 1240;
    static constexpr uint32_t kTextSize = 512;
    static constexpr uint32_t kFreshMs = 10000;
    // Versions from this one on use the large layout (four more bytes).
    static constexpr int kLargeLayoutVersion = 150;

    bool Open(int version, const char* name);
    void Close();
    bool IsOpen() const { return view_ != nullptr; }

    // Mapped, and the id field (cut to 31 characters) is this client's id (empty).
    bool CheckId();
    // CheckId, and the launcher's tick stamp is at most 9,999 ms old (not in the future).
    bool IsFresh();
    uint32_t GetState() const;  // 0 when unmapped
    bool SetState(uint32_t state);
    // The product id (cleared field) and the text, cut to 511 characters.
    bool WriteHandOff(const char* text);
    bool WriteRecord(const void* record);
    // The hand-off text ("" when unmapped).
    const char* GetText();
    void* GetRecord();

    // Offsets of the current layout, for the tests and the other side.
    uint32_t TickOffset() const { return large_ ? 426 : 422; }
    uint32_t TextOffset() const { return large_ ? 446 : 442; }
    uint32_t RecordOffset() const { return large_ ? 958 : 954; }
    uint32_t BlockSize() const { return large_ ? 2198 : 2194; }

private:
    platform::SharedMemory memory_;
    uint8_t* view_ = nullptr;
    bool large_ = true;
};

// The one channel of the process.
LauncherChannel& GetLauncherChannel();
