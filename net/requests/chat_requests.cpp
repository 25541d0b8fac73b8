/*
 * Turns a typed line into a record of request 12 and keeps the channel mask that the same request
 * carries. A line passes the rate limit, the length cut, the bracket filter and the link encoder
 * before its record is begun, and a refusal at any of them sends nothing. The tick, the interval
 * and the mask live in the world's chat state, so they outlast a call. Byte 0 tells the records
 * apart: a chat kind, or 9 for a mask.
 */
#include "net/requests/chat_requests.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "ui/classes/rich_text.h"
#include "world/chat/chat_link_store.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace {

// The longest layout sets the later offsets: text at 33 plus 4096 bytes reaches 4129 for the reply
// byte, and the link length follows at 4130. With the text at 1, the style byte lands at 1 + 4096
// = 4097.
constexpr int kTextField = 4096;
constexpr int kStyleAt = 4097;
constexpr int kAutoReplyAt = 4129;
constexpr int kLinkLengthAt = 4130;
constexpr int kMaskChangedBit = 14;

uint32_t Tick() { return RequestTick(); }

struct StyleRow {
    const char* name;
    int32_t code;
};
// No row uses code 0, so ChatStyleCode can return it for a null or unknown name.
constexpr StyleRow kStyles[] = {
    {"黄金龙", 4}, {"黄金凤", 5}, {"决斗之王", 6}, {"恶魔王子", 7}, {"精灵仙子", 8}, {"财源广进", 9},
    {"年年有余", 10}, {"张灯结彩", 11}, {"招财进宝", 12}, {"白富美", 13}, {"高富帅", 14},
};

}  // namespace

int32_t ChatStyleCode(const char* name) {
    if (!name) return 0;
    for (const StyleRow& row : kStyles)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return 0;
}

void CmdChat(const char* targetName, const char* text, int32_t kind, int32_t value) {
    if (!text || !*text) return;
    ChatState& s = World().chat;
    CMainPlayer* player = RequestPlayer();
    const bool gm = player && player->IsGameMaster();
    const uint32_t now = Tick();
    if (!s.RateAllows(now, gm)) {
        ShowSysMsgText(GetCLInfoText("chatlimit"));
        return;
    }
    // Stamped before the later checks, so a line refused for its brackets, links or target still
    // moves the tick.
    s.lastChatTick = now;
    // The record is begun only once the line passes, so a refusal leaves the
    // buffer as the last request left it.
    std::string cut(static_cast<size_t>(gm ? kChatCutGm : kChatCutPlayer), '\0');
    TruncateText(cut.data(), static_cast<int>(cut.size()), text, false);
    // Drops the zero padding, so that empty() and the link encoder see only the text.
    cut.resize(std::strlen(cut.c_str()));
    std::string line, block;
    if (!cut.empty()) {
        RichText rich;
        rich.SetText(cut.c_str(), 31, 0);
        for (const RichTextItem& item : rich.Items()) {
            // Only plain character items are tested; brackets the parser takes into another kind
            // of item pass.
            if (item.Kind() == RichTextKind::Char && (item.text[0] == '[' || item.text[0] == ']')) {
                ShowSysMsgText("您输入的'['、']'已经被屏蔽， 请按照超链接的方式使用。");
                return;
            }
        }
        // Item links travel whole in the attachment; one that passes the
        // request's field refuses the line.
        if (!ChatLinkStore::Instance().EncodeLinks(cut, block, line, kChatLinkBlockMax)) {
            ShowSysMsgText("您输入的超链接太多，无法发送。");
            LogError("chat line refused: its links do not fit the request");
            return;
        }
    }
    if (line.empty()) return;
    int32_t targetId = 0;
    if (kind == 2) {
        const Actor* target = g_pActorMgr && targetName ? g_pActorMgr->FindActorByName(targetName, 0) : nullptr;
        if (!target) {
            // Nobody in view has that name: the server could only guess.
            LogError("chat to a player not in view is not sent");
            return;
        }
        targetId = target->GetId();
    }
    // Reset for each line that gets this far; kind 8 then overrides it, so the world interval
    // holds until the next such line.
    s.chatInterval = ChatState::kIntervalMs;
    RequestWriter w(12);
    w.U8(0, kind);
    w.U16(kLinkLengthAt, static_cast<int32_t>(block.size()));
    w.Bytes(kChatLinkBlockAt, block.data(), static_cast<int>(block.size()));
    const char* t = line.c_str();
    switch (kind) {
    case 0: case 1: case 5: case 6: case 7: case 14: case 19: case 20: w.Line(1, kTextField, t); break;
    case 2: w.I32(1, targetId).Line(5, kTextField, t); break;
    case 3: case 10:
        // The zero at 32 ends the name inside its field, bytes 1 to 32, even when the name fills
        // it.
        w.Raw(1, 32, targetName).U8(32, 0).Line(33, kTextField, t).U8(kAutoReplyAt, value);
        break;
    case 4: w.Raw(1, 32, targetName).U8(32, 0).Line(33, kTextField, t); break;
    case 8:
        w.U16(1, 1).Line(3, kTextField, t);
        s.chatInterval = ChatState::kWorldIntervalMs;
        break;
    case 11: w.I32(1, 0).Line(5, kTextField, t); break;
    case 15: w.Line(1, 32, targetName).Line(33, kTextField, t); break;
    // For this kind targetName is a style name, not a recipient.
    case 17: w.Line(1, kTextField, t).U8(kStyleAt, ChatStyleCode(targetName)); break;
    default: break;
    }
    w.Send();
    if (kind == 3 && g_pGameData) g_pGameData->ShowActionHint(34);
}

bool IsChatChannelEnabled(int32_t channel) { return World().chat.IsChannelEnabled(channel); }

void CmdEnableChatChannel(int32_t channel, bool on) {
    uint32_t mask = static_cast<uint32_t>(World().chat.enabledChannels);
    // The channel is taken modulo 32 to keep the shift defined: channel 33 means bit 1.
    const uint32_t bit = 1u << (static_cast<uint32_t>(channel) & 31u);
    // A mask of 0 shows every channel: switching one off keeps the others
    // shown (clearing its bit in 0 would leave only the change bit).
    if (!on && mask == 0) mask = ~0u;
    mask = on ? (mask | bit) : (mask & ~bit);
    mask |= 1u << kMaskChangedBit;
    World().chat.enabledChannels = static_cast<int32_t>(mask);
    RequestWriter w(12);
    // Only channels 0 to 15 travel. Switching channel 3 off from mask 0 stores 0xFFFFFFF7 and
    // sends 0xFFF7.
    w.U8(0, 9).U16(1, static_cast<int32_t>(mask & 0xFFFF));
    w.Send();
}

void CmdSetChannelFilter(int32_t mask) {
    RequestWriter w(12);
    w.U8(0, 9).U16(1, mask);
    w.Send();
}
