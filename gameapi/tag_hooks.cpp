#include "gameapi/tag_hooks.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"
#include "world/effect/effect_mgr.h"

namespace {

// The chat writes a link it sends as "/L" up to and including ';'.
bool ParseChatLink(TagRecord& record, int len) {
    if (len < 3 || record.text[0] != '/' || record.text[1] != 'L') return false;
    const void* end = std::memchr(record.text + 2, ';', static_cast<size_t>(len - 2));
    if (!end) return false;
    record.kind = 8;
    record.value = 0;
    record.mode = 0;
    record.width = 0;
    record.length = static_cast<int32_t>(static_cast<const char*>(end) - record.text + 1);
    return true;
}

}  // namespace

int HookParseRichTag(TagRecord& record) {
    record.text[sizeof record.text - 1] = 0;
    const int len = static_cast<int>(strnlen(record.text, sizeof record.text));
    ChatCodeToken token;
    token.kind = -1;
    token.value = -1;
    token.text = record.text;
    token.textLength = len;
    token.flags = record.option;
    if (const EffectMgr* fx = EffectMgr::Instance())
        fx->ParseChatCode(token);
    else
        ParseChatTagCode(token);
    if (token.length > 0) {
        record.kind = token.kind;
        record.value = token.value;
        record.mode = token.sub;
        record.width = token.width;
        record.height = token.height;
        record.length = std::min(token.length, len);
        return 0;
    }
    if (ParseChatLink(record, len)) return 0;
    record.kind = -1;
    record.value = -1;
    record.length = 0;
    return 0;
}

int HookMakeRichTag(TagRecord& record) {
    record.text[0] = 0;
    switch (record.kind) {
    case 5: SafeSprintf(record.text, sizeof record.text, "/C%.2d", record.value); break;
    case 6: SafeSprintf(record.text, sizeof record.text, "/F%.2d", record.value); break;
    case 4:
        if (record.value >= 1000 && record.value < 1025) {
            SafeSprintf(record.text, sizeof record.text, "/P%.3d", record.value - 800);
        } else if (const EffectMgr* fx = EffectMgr::Instance();
                   fx && record.value >= 0 && record.value < EffectMgr::kEmotes) {
            SafeSprintf(record.text, sizeof record.text, "%s", fx->GetEmoteName(record.value));
        }
        break;
    default: break;
    }
    record.length = static_cast<int32_t>(strnlen(record.text, sizeof record.text));
    return record.length;
}

int HookClassifyLink(TagRecord& record) {
    record.mode = 3;
    return 1;
}
