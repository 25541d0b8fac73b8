/*
 * Reads and writes the fields of one mapped block at byte offsets set by the layout Open chose. A
 * null view_ means unmapped, and the field methods then answer false, 0, null or an empty text.
 */
#include "app/launcher_channel.h"

#include <cstring>

#include "platform/clock.h"

bool LauncherChannel::Open(int version, const char* name) {
    // A repeated Open keeps the first mapping and its layout, whatever version and name it is
    // given.
    if (view_) return true;
    // Must precede BlockSize(): version 149 maps 2194 bytes, 150 maps 2198.
    large_ = version >= kLargeLayoutVersion;
    if (!memory_.Open(name ? name : "", BlockSize())) return false;
    view_ = static_cast<uint8_t*>(memory_.data());
    return view_ != nullptr;
}

void LauncherChannel::Close() {
    memory_.Close();
    view_ = nullptr;
}

bool LauncherChannel::CheckId() {
    if (!view_) return false;
    view_[kIdOffset + kIdSize - 1] = 0;
    // This client's product id is the empty text.
    return view_[kIdOffset] == 0;
}

bool LauncherChannel::IsFresh() {
    if (!CheckId()) return false;
    uint32_t stamp = 0;
    // Copied bytewise because neither offset, 426 or 422, is a multiple of four.
    std::memcpy(&stamp, view_ + TickOffset(), 4);
    uint32_t now = platform::NowMs();
    return now >= stamp && now < stamp + kFreshMs;
}

uint32_t LauncherChannel::GetState() const {
    if (!view_) return 0;
    uint32_t state = 0;
    std::memcpy(&state, view_, 4);
    return state;
}

bool LauncherChannel::SetState(uint32_t state) {
    if (!view_) return false;
    std::memcpy(view_, &state, 4);
    return true;
}

bool LauncherChannel::WriteHandOff(const char* text) {
    if (!view_) return false;
    // An all-zero id is what CheckId accepts as this client's.
    std::memset(view_ + kIdOffset, 0, kIdSize);
    char* out = reinterpret_cast<char*>(view_ + TextOffset());
    size_t n = text ? std::strlen(text) : 0;
    if (n > kTextSize - 1) n = kTextSize - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

bool LauncherChannel::WriteRecord(const void* record) {
    if (!view_ || !record) return false;
    std::memcpy(view_ + RecordOffset(), record, kRecordSize);
    return true;
}

const char* LauncherChannel::GetText() {
    if (!view_) return "";
    view_[kIdOffset + kIdSize - 1] = 0;
    view_[TextOffset() + kTextSize - 1] = 0;  // the other side may leave it open
    return reinterpret_cast<const char*>(view_ + TextOffset());
}

// Points into the mapping itself, so it is not valid after Close.
void* LauncherChannel::GetRecord() { return view_ ? view_ + RecordOffset() : nullptr; }

LauncherChannel& GetLauncherChannel() {
    static LauncherChannel channel;
    return channel;
}
