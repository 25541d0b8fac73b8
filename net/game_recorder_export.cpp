// The recorded input as a script for the test tool: clicks, double clicks,
// special keys and typed characters with their times, and F10 presses as
// marker blocks where a tester adds message checks.
#include <cstdio>
#include <string>

#include "net/game_recorder.h"
#include "platform/fs.h"

namespace {

constexpr int kKeyReleased = 1;
constexpr int kLeftClick = 10;
constexpr int kLeftDouble = 11;
constexpr int kRightClick = 14;
constexpr int kRightDouble = 15;
constexpr int kChar = 16;
constexpr uint32_t kF10 = 121;

bool ScriptKey(uint32_t vk) { return (vk >= 8 && vk <= 47) || (vk >= 112 && vk <= 123); }

// One byte as the inside of a Lua string literal: quotes, backslashes (a GBK
// trail byte may be one), control and high bytes are escaped, so any typed
// byte gives a script that loads and passes that byte.
std::string LuaByte(uint8_t c) {
    if (c == '"' || c == '\\') return std::string("\\") + char(c);
    if (c < 0x20 || c >= 0x7F) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03u", unsigned(c));
        return esc;
    }
    return std::string(1, char(c));
}

}  // namespace

bool ReplayEvent::WriteMacroLine(std::FILE* out) const {
    const int x = int(data1 & 0xFFFF), y = int(data1 >> 16);
    if (type == kMarker) {
        std::fprintf(out, "--{{{标记ID:%d 请在此处输入消息判断脚本, 强制时间同步如不需要删除该脚本即可\n", taskTypeId);
        std::fprintf(out, "M.SleepTo(%u, stick)\n", tick);
        std::fprintf(out, "--}}}标记ID:%d 结束\n", taskTypeId);
        return true;
    }
    if (type != kInput) return false;
    switch (kind) {
    case kKeyReleased: std::fprintf(out, "M.KeyClick(%u, %u, stick)\n", data0, tick); break;
    case kLeftClick: std::fprintf(out, "M.MouseLeftClick(%d, %d, %u, stick)\n", x, y, tick); break;
    case kLeftDouble: std::fprintf(out, "M.MouseLeftDClick(%d, %d, %u, stick)\n", x, y, tick); break;
    case kRightClick: std::fprintf(out, "M.MouseRightClick(%d, %d, %u, stick)\n", x, y, tick); break;
    case kRightDouble: std::fprintf(out, "M.MouseRightDClick(%d, %d, %u, stick)\n", x, y, tick); break;
    case kChar: std::fprintf(out, "M.CharClick(\"%s\")\n", LuaByte(uint8_t(data0 & 0xFF)).c_str()); break;
    default: break;
    }
    return true;
}

std::vector<ReplayEvent> CGameRecorder::BuildMacroEvents() {
    const size_t count = EventCount();
    std::vector<ReplayEvent> chosen;
    for (size_t i = 0; i < count; ++i) {
        const ReplayEvent e = EventAt(i);
        if (e.type != ReplayEvent::kInput) continue;
        switch (e.kind) {
        case kKeyReleased:
            if (ScriptKey(e.data0)) chosen.push_back(e);
            break;
        case kLeftClick:
        case kRightClick:
        case kChar: chosen.push_back(e); break;
        case kLeftDouble:
        case kRightDouble: {
            // The double click replaces the click it began with and swallows
            // the click its second release produces.
            if (!chosen.empty()) chosen.pop_back();
            chosen.push_back(e);
            const int32_t release = e.kind == kLeftDouble ? kLeftClick : kRightClick;
            size_t j = i + 1;
            for (; j < count; ++j) {
                const ReplayEvent next = EventAt(j);
                if (next.type == ReplayEvent::kInput && next.kind == release) break;
            }
            i = j >= count ? count : j;
            break;
        }
        default: break;
        }
    }
    std::vector<ReplayEvent> out;
    out.reserve(chosen.size());
    for (const ReplayEvent& e : chosen) {
        if (e.kind == kKeyReleased && e.data0 == kF10) {
            ReplayEvent marker;
            marker.type = ReplayEvent::kMarker;
            marker.tick = e.tick;
            marker.frame = e.frame;
            marker.taskTypeId = markerCount_++;
            out.push_back(marker);
        } else {
            ReplayEvent copy;
            copy.type = ReplayEvent::kInput;
            copy.tick = e.tick;
            copy.frame = e.frame;
            copy.kind = e.kind;
            copy.data0 = e.data0;
            copy.data1 = e.data1;
            out.push_back(copy);
        }
    }
    return out;
}

bool CGameRecorder::ExportInputMacro() {
    if (filePath_.empty()) return false;
    std::string path = filePath_ + ".spt";
    if (path.size() > 259) path.resize(259);
    path = platform::NormalizeSeparators(path);
    platform::MakeDirs(path.substr(0, path.find_last_of('/') + 1));
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (const ReplayEvent& e : BuildMacroEvents()) e.WriteMacroLine(f);
    return std::fclose(f) == 0;
}
