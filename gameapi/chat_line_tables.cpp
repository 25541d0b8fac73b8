// The chat channels' labels and line forms. In the forms, each %s takes the
// next value in order: own lines (shown sender, said); others' lines
// (escaped sender, shown sender, said), or with four places (name colour,
// escaped sender, shown sender, said).
#include "gameapi/chat_line_tables.h"

namespace {

// Constant tables that turn a chat channel, or a private-chat case, into the label and forms from
// which chat_lines.cpp builds its lines. The caller picks the own or the other form by comparing
// the sender with the player, then fills both the bare line and the full one, which carries the
// label, from the same values. With Ann and hi, the first row's full own form gives
// "/C01【队伍】/C00Ann:hi". An otherLine that begins with %s tells the caller to pass the name colour
// first, so otherLine and otherFull of a row must take the same values in the same order.
const ChatChannelRow kRows[] = {
    {8, "/C01【队伍】", "%s:%s", "/C01【队伍】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C01【队伍】/C26/<talkto=%s>%s/<>/C00:%s"},
    {16, "/C02【师徒】", "%s:%s", "/C02【师徒】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C02【师徒】/C26/<talkto=%s>%s/<>/C00:%s"},
    {32, "/C06【家族】", "%s:%s", "/C06【家族】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C06【家族】/C26/<talkto=%s>%s/<>/C00:%s"},
    {128, "【附近】", "%s:%s", "【附近】%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s", "【附近】/C26/<talkto=%s>%s/<>/C00:%s"},
    {256, "/C11【世界】", "%s:%s", "/C11【世界】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C11【世界】/C26/<talkto=%s>%s/<>/C00:%s"},
    {512, "/C11【领地】", "%s:%s", "/C11【领地】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C11【领地】/C26/<talkto=%s>%s/<>/C00:%s"},
    {1024, "/C27【广播】", "/C00%s:%s", "/C27【广播】/C00%s:%s", "/C26/<talkto=%s>%s/<>/C00:%s",
     "/C27【广播】/C26/<talkto=%s>%s/<>/C00:%s"},
    {2048, "/C24【战队】", "%s:%s", "/C24【战队】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C24【战队】%s/<talkto=%s>%s/<>/C00:%s"},
    {32768, "/C24【战场】", "%s:%s", "/C24【战场】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C24【战场】%s/<talkto=%s>%s/<>/C00:%s"},
    // Title channels: lines said under a special title.
    {4096, "/C13【黄金龙】", "/C00%s:%s", "/C13【黄金龙】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【黄金龙】%s/<talkto=%s>%s/<>/C00:%s"},
    {8192, "/C13【黄金凤】", "/C00%s:%s", "/C13【黄金凤】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【黄金凤】%s/<talkto=%s>%s/<>/C00:%s"},
    {16384, "/C13【决斗之王】", "/C00%s:%s", "/C13【决斗之王】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【决斗之王】%s/<talkto=%s>%s/<>/C00:%s"},
    {69633, "/C13【恶魔王子】", "/C00%s:%s", "/C13【恶魔王子】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【恶魔王子】%s/<talkto=%s>%s/<>/C00:%s"},
    {69634, "/C13【精灵仙子】", "/C00%s:%s", "/C13【精灵仙子】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【精灵仙子】%s/<talkto=%s>%s/<>/C00:%s"},
    {69635, "/C13【财源广进】", "/C00%s:%s", "/C13【财源广进】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【财源广进】%s/<talkto=%s>%s/<>/C00:%s"},
    {69636, "/C13【年年有余】", "/C00%s:%s", "/C13【年年有余】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【年年有余】%s/<talkto=%s>%s/<>/C00:%s"},
    {69637, "/C13【张灯结彩】", "/C00%s:%s", "/C13【张灯结彩】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【张灯结彩】%s/<talkto=%s>%s/<>/C00:%s"},
    {69638, "/C13【招财进宝】", "/C00%s:%s", "/C13【招财进宝】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【招财进宝】%s/<talkto=%s>%s/<>/C00:%s"},
    {69639, "/C13【高富帅】", "/C00%s:%s", "/C13【高富帅】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【高富帅】%s/<talkto=%s>%s/<>/C00:%s"},
    {69640, "/C13【白富美】", "/C00%s:%s", "/C13【白富美】/C00%s:%s", "%s/<talkto=%s>%s/<>/C00:%s",
     "/C13【白富美】%s/<talkto=%s>%s/<>/C00:%s"},
};

// Indexed by PrivateChatCase, so the order must stay sent, received, overheard. The first two
// forms name only the other party and take three values: link name, shown name, said. The
// overheard form takes five, the sender's two names before the receiver's two. A changed form
// needs the matching change in the caller's value list.
const PrivateChatRow kPrivateRows[] = {
    {"/C01【密聊】", "你对/C26/<talkto=%s>%s/<>/C00说:%s", "/C01【密聊】/C00你对/C26/<talkto=%s>%s/<>/C00说:%s"},
    {"/C01【密聊】", "/C26/<talkto=%s>%s/<>/C00对你说:%s", "/C01【密聊】/C26/<talkto=%s>%s/<>/C00对你说:%s"},
    {"/C07【密聊】", "/C26/<talkto=%s>%s/<>/C00对/C26/<talkto=%s>%s/<>/C00说:%s",
     "/C07【密聊】/C26/<talkto=%s>%s/<>/C00对/C26/<talkto=%s>%s/<>/C00说:%s"},
};

}  // namespace

// Matches the whole channel number, not its bits: 24, which is 8 and 16 together, finds no row.
// The private channel 64 has none either; its forms come from GetPrivateChatRow. The pointer
// refers to the constant table, so the caller must not free it.
const ChatChannelRow* FindChatChannelRow(int channel) {
    for (const ChatChannelRow& r : kRows)
        if (r.channel == channel) return &r;
    // The line builder takes null as a channel without a form, logs it once and shows nothing.
    return nullptr;
}

// The case is used directly as the index, so it must be one of the three enumerators.
const PrivateChatRow& GetPrivateChatRow(PrivateChatCase c) { return kPrivateRows[static_cast<int>(c)]; }
