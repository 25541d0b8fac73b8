/*
 * Cuts notice text into lines that age on the screen. AddText hands the pieces to AddLine, which
 * drops the oldest line when the list is full; Tick raises the ages, lowers the opacity and
 * erases, and Draw paints what is left. The module draws it after the ticker stage.
 */
#include "features/social/notice_log.h"

#include <algorithm>

#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"

namespace {
bool IsLeadByte(uint8_t c) { return c >= 0x81 && c <= 0xFE; }
}  // namespace

void NoticeLog::AddText(const char* text, int kind) {
    if (!text) return;
    std::string line;
    const char* p = text;
    while (*p) {
        // A lead byte with its trail byte is one character; a lead byte at
        // the very end stands alone and counts as one byte.
        const int width = IsLeadByte(static_cast<uint8_t>(*p)) && p[1] ? 2 : 1;
        line.append(p, static_cast<size_t>(width));
        p += width;
        // The limit is tested after a whole character went in, so a line may reach 65 bytes: 63
        // single bytes, then a pair. The end of the text flushes a shorter rest, and an empty text
        // adds nothing.
        if (static_cast<int>(line.size()) >= kLineBytes || !*p) {
            AddLine(std::move(line), kind);
            line.clear();
        }
    }
}

void NoticeLog::AddLine(std::string text, int kind) {
    NoticeLine l;
    l.text = std::move(text);
    if (kind == 0) l.red = 255;
    while (static_cast<int>(lines_.size()) > kMaxLines - 1) lines_.erase(lines_.begin());
    lines_.push_back(std::move(l));
}

void NoticeLog::Tick(int32_t ms) {
    for (auto it = lines_.begin(); it != lines_.end();) {
        // A long step ages a line out; it never wraps its age round.
        it->age = static_cast<int32_t>(std::min<int64_t>(int64_t{it->age} + std::max(ms, 0), INT32_MAX));
        if (it->age > kShowMs + kFadeMs) {
            it = lines_.erase(it);
            continue;
        }
        // At age 22500 this gives 2500 * 255 / 5000 = 127; at 25000 it is 0, and one millisecond
        // more erases the line.
        if (it->age >= kShowMs) it->alpha = (kShowMs + kFadeMs - it->age) * 255 / kFadeMs;
        ++it;
    }
}

void NoticeLog::Draw(IDisplay* display) const {
    if (!display) return;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const NoticeLine& l = lines_[i];
        const uint32_t colour = static_cast<uint32_t>(l.alpha & 0xFF) << 24 | static_cast<uint32_t>(l.red & 0xFF) << 16 |
                                static_cast<uint32_t>(l.green & 0xFF) << 8 | static_cast<uint32_t>(l.blue & 0xFF);
        // The row is the place in the list, so the others move up when the oldest goes.
        display->DrawText(kLeft, kTop + kLineHeight * static_cast<int>(i), l.text.c_str(), colour, 16, 0);
    }
}

void NoticeLogModule::Install(FeatureModules& hub) { hub.Claim(MessageGroup::Notices, *this, Name()); }

void NoticeLogModule::Draw(WorldDrawStage stage) {
    if (stage == WorldDrawStage::AfterTicker) log_.Draw(FeatureDisplay());
}
