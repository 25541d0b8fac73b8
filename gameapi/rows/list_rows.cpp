/*
 * Draws the rows of the game's lists and some single slots, one routine a kind, the kind being the
 * slot's drag type. RegisterListRowRoutines has to run before the lists are drawn, since it hands
 * the routines to the slot drawing. Some routines read the world's objects directly, while others
 * fetch a ListRow from the feature layer by kind and index. Kinds with a column table share
 * DrawFeatureListRow, which finds the layout, fetches the row once and passes its columns to
 * DrawRowColumn. A missing row, manager or picture leaves its part undrawn. Between draws the code
 * keeps just the member list's held pictures and the last reported wardrobe places.
 */
#include "gameapi/rows/list_rows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/text_util.h"
#include "display/include/display.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/rows/custom_draw.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/team/team_window.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/sprite_image.h"
#include "net/login_records.h"
#include "net/world/service_msgs.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kGrey = 0xFF969696u, kOfflineGrey = 0xFF808080u, kTreeGrey = 0xFFC4C4C4u;
constexpr uint32_t kYellow = 0xFFFFFF00u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
constexpr uint32_t kSelectionFill = 0xC40000FFu;  // blue at alpha 196
constexpr int kTextSize = 12;
// A double-byte character takes two bytes and so 12 pixels, which lets widths be reckoned from the
// byte count alone. CutRowTextToWidth and the family position flag depend on this and on text size
// 12.
constexpr int kByteWidth = 6;  // pixels a byte of text takes at size 12
constexpr int kNearRange = 1000;
constexpr const char* kSexLabel = "res/uires/arenadlg/sexlabel.gsa";
constexpr const char* kTaskStrip = "res/uires/common/tiao.gsa";
constexpr const char* kTaskSelection = "res/uires/common/itemsel.gsa";
constexpr const char* kFamilyRowLine = "res/uires/family/rowline.gsa";
constexpr const char* kFamilyRelation = "res\\uires\\family\\relation.gsa";
constexpr const char* kWardrobeList = "UI.gameui.magicstoredlg.warecontain.magicwarelist";
constexpr int kUiWardrobeSlot = 270;
constexpr uint32_t kGreen = 0xFF00FF00u;
// The member details' colours: name and profession, level and right, value.
constexpr uint32_t kMemberName = 0xFFBE4FB6u, kMemberLevel = 0xFFBA51BAu, kMemberValue = 0xFF739F48u;
constexpr uint32_t kStashName = 0xFFC8C800u, kStashPrice = 0xFF00C800u;

// Row flags the social lists set (features/social fills them).
constexpr uint32_t kRowOnline = 1u << 0, kRowMaster = 1u << 1, kRowSecond = 1u << 2, kRowRejected = 1u << 3;
// The bits are not in numeric order here: node is bit 7, attachment 5 and money 6. Other kinds,
// such as the arena list and the quiz options, give the same low bits their own meaning, so read
// flags by kind.
constexpr uint32_t kRowBuddy = 1u << 4, kRowNode = 1u << 7, kRowAttachment = 1u << 5, kRowMoney = 1u << 6;
// Bits of the draw record's state. The tree rows test one more, 16, for an open node.
constexpr int kStateSelected = 4, kStateHover = 8;
// The arena list's flags: the room's fight runs; a match room.
constexpr uint32_t kArenaFighting = 1u << 0, kArenaMatch = 1u << 1;
constexpr uint32_t kArenaMatchFighting = 0xFF800000u;  // dark red

// Gives null for a picture without frames as well as for a missing one, so a caller that gets a
// pointer has at least frame 0 to draw.
SpriteImage* Picture(const char* path) {
    EffectMgr* fx = EffectMgr::Instance();
    SpriteImage* image = fx ? fx->GetCachedImage(path) : nullptr;
    return image && image->GetFrameCount() > 0 ? image : nullptr;
}

void DrawPicture(const char* path, int x, int y, int frame = 0) {
    // Clamping makes a frame number past the end show the last frame. The upper bound is at least
    // 0 because Picture refuses pictures without frames.
    if (SpriteImage* image = Picture(path)) image->Draw(x, y, std::clamp(frame, 0, image->GetFrameCount() - 1));
}

// The same for a picture a long list's every row draws (held, not looked up).
void DrawPicture(EffectMgr::ImageRef& ref, int x, int y, int frame = 0) {
    EffectMgr* fx = EffectMgr::Instance();
    SpriteImage* image = fx ? fx->GetCachedImage(ref) : nullptr;
    // The frame count is tested first because with no frames the upper bound would be -1, below
    // the lower bound, which std::clamp does not allow.
    if (image && image->GetFrameCount() > 0) image->Draw(x, y, std::clamp(frame, 0, image->GetFrameCount() - 1));
}

// Half the spare room goes on each side: a picture 30 wide in a slot 40 wide starts 5 pixels in. A
// picture larger than the slot gets a negative offset and hangs over on both sides.
void DrawCentred(SpriteImage* image, const UiItemDrawRecord& r) {
    if (image) image->Draw(r.x + (r.w - image->GetWidth()) / 2, r.y + (r.h - image->GetHeight()) / 2, 0);
}

// Picture 3 marks messenger contacts, 0 one's master, 1 the row's second
// flag, 2 anyone else; frame 1 is off line.
void DrawPersonMarker(int x, int y, int picture, bool online) {
    // Picture 2 sets none of the three marks, which is how anyone else is told apart.
    if (EffectMgr* fx = EffectMgr::Instance()) fx->DrawBuddyIcon(x, y, online, picture == 0, picture == 1, picture == 3);
}

// The order of the tests settles rows with several flags: a contact goes before one's master, and
// the master before the second flag.
int PersonPicture(uint32_t flags) {
    if (flags & kRowBuddy) return 3;
    return (flags & kRowMaster) ? 0 : (flags & kRowSecond) ? 1 : 2;
}

// Null and empty text draw nothing, so callers can pass a missing name or an empty cell without
// testing it first.
void Box(IDisplay& d, int x, int y, int w, int h, const char* text, uint32_t colour, unsigned align,
         int size = kTextSize) {
    if (text && *text) d.DrawTextBox(x, y, w, h, text, size, 0, colour, align);
}

// Has to come before the row's text and icons, as the half-transparent fill would otherwise tint
// them.
void SelectionFill(IDisplay& d, const UiItemDrawRecord& r) {
    if (r.state & kStateSelected) d.FillRect(r.x, r.y, r.w, r.h, kSelectionFill);
}

// A number into a small buffer.
const char* Decimal(char (&buf)[32], int64_t v) {
    // The result points into the caller's buffer and holds until that buffer is next written, so
    // two numbers needed at the same time want two buffers.
    FormatDecimal(buf, sizeof buf, v);
    return buf;
}

// A number and its unit ("12天"); the unit is GBK text.
template <size_t N>
const char* WithUnit(char (&buf)[N], int64_t v, const char* unit) {
    // The length returned places the unit right behind the digits: for 12 it is copied to buf + 2,
    // with the room left cut down by the same 2.
    const int length = FormatDecimal(buf, static_cast<int>(N), v);
    SafeStrCopy(buf + length, static_cast<int>(N) - length, unit);
    return buf;
}

// The head picture of a near actor by sex, hair colour (57) and style (41);
// anyone else shows the plain head.
SpriteImage* NearHead(int32_t actorId) {
    EffectMgr* fx = EffectMgr::Instance();
    if (!fx) return nullptr;
    // Actor id 0 stands for nobody and is not looked up. An actor that is not found, or is beyond
    // kNearRange of the player, falls through to the plain head.
    Actor* a = g_pActorMgr && actorId ? g_pActorMgr->FindActor(actorId) : nullptr;
    if (a && g_pActorMgr->IsNearOwnPlayer(a, kNearRange)) {
        // A value out of range becomes 0, not the nearest bound: with a top of 8, both 9 and -1
        // give 0.
        const auto range = [](int v, int top) { return v >= 0 && v <= top ? v : 0; };
        return fx->GetHeadImage(range(a->GetGender(), 1), range(a->Attrib().GetValue(57), 8),
                                range(a->Attrib().GetValue(41), 8));
    }
    return fx->GetHeadImage(0, 0, 0);
}

// ---- rows read in this layer ---------------------------------------------------

void DrawNearPlayer(const UiItemDrawRecord& r, IDisplay& d) {
    NearPlayerRow p;
    if (!GetNearPlayerRow(r.ids.index, p)) return;
    // Gender 0 shows the first frame, and any other value the second.
    DrawPicture(kSexLabel, r.x + 8, r.y - 1, p.gender == 0 ? 0 : 1);
    char buf[32];
    Box(d, r.x + 34, r.y, 78, 15, p.name, kWhite, 5);
    Box(d, r.x + 112, r.y, 54, 15, GetProfessionName(p.profession, p.level), kWhite, 5);
    Box(d, r.x + 166, r.y, 35, 15, Decimal(buf, p.level), kWhite, 5);
    Box(d, r.x + 201, r.y, 35, 15, Decimal(buf, p.value), kWhite, 5);
}

void DrawNearTeam(const UiItemDrawRecord& r, IDisplay& d) {
    NearTeamRow t;
    if (!GetNearTeamRow(r.ids.index, t)) return;
    // A long leader name shows its first ten bytes (whole characters) and "..".
    char name[64];
    // Names up to 12 bytes are shown whole. From 13 on, ten bytes and two dots make 12 again, 72
    // pixels in the 77 wide box. If a double-byte character would straddle the tenth byte it is
    // left out, giving nine bytes and the dots.
    if (std::strlen(t.leaderName) >= 13) {
        CopyRowText(name, sizeof name, t.leaderName, 10);
        std::strcat(name, "..");
    } else {
        CopyRowText(name, sizeof name, t.leaderName, 63);
    }
    char buf[32];
    Box(d, r.x, r.y, 77, 14, name, kWhite, 5);
    Box(d, r.x + 77, r.y, 30, 14, Decimal(buf, t.memberCount), kWhite, 5);
    Box(d, r.x + 107, r.y, 75, 14, t.text, kWhite, 5);
}

void DrawNearTeamMember(const UiItemDrawRecord& r, IDisplay&) {
    // The row index counts members within the team selected in the near team list, so the heads
    // change with that selection.
    const int32_t id = GetNearTeamMemberId(GetSelectedNearTeam(), r.ids.index);
    // An empty place draws nothing; without this test NearHead would give it the plain head.
    if (id == 0) return;
    if (SpriteImage* head = NearHead(id)) head->Draw(r.x, r.y, 0);
}

// The mountain team's members: their heads, as for a near team's members.
void DrawMtTeamMember(const UiItemDrawRecord& r, IDisplay&) {
    ListRow row;
    if (r.ids.index < 0 || !Features().GetListRow(r.ids.dragtype, r.ids.index, row)) return;
    // For this kind the row's first number is the member's actor id, with 0 for an empty place.
    const auto id = static_cast<int32_t>(row.number[0]);
    if (id == 0) return;
    if (SpriteImage* head = NearHead(id)) head->Draw(r.x, r.y, 0);
}

// Null without a main player or without a team. The team is fetched afresh on each draw and not
// kept.
const PlayerTeam* OwnTeam() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetTeam() : nullptr;
}

void DrawTeamRow(const UiItemDrawRecord& r, IDisplay& d) {
    const PlayerTeam* team = OwnTeam();
    if (!team || r.ids.index >= team->Count()) return;
    const PlayerTeamMember& m = team->At(r.ids.index);
    char name[64], buf[32];
    // The limit is the field's own size, so a name that fills its field without a terminator is
    // not read past the end.
    CopyRowText(name, sizeof name, m.name, sizeof m.name);
    Box(d, r.x, r.y + 1, 80, 20, name, kWhite, 5);
    // Inside a defence instance the column shows each member's instance value.
    Box(d, r.x + 80, r.y + 1, 40, 20, Decimal(buf, MessageFeatures().IsInPWorld() ? m.pworldValue : m.value), kWhite, 5);
}

// Turns the member's team flags into the social lists' row flags, so that PersonPicture can choose
// the marker here too. The leader takes the second flag, and a leader who is also one's master
// shows the master's marker.
void DrawTeamMemberRow(const UiItemDrawRecord& r, IDisplay& d) {
    const PlayerTeam* team = OwnTeam();
    if (!team || r.ids.index >= team->Count()) return;
    const PlayerTeamMember& m = team->At(r.ids.index);
    char name[64];
    CopyRowText(name, sizeof name, m.name, sizeof m.name);
    const CMainPlayer* me = ApiMainPlayer();
    const char* master = me ? me->GetMasterName() : "";
    uint32_t flags = (m.flag & PlayerTeam::kOfflineFlag) ? 0 : kRowOnline;
    // The master's name must not be empty, or a member with an empty name would be taken for the
    // master.
    if (*master && std::strcmp(master, name) == 0) flags |= kRowMaster;
    if (m.flag & PlayerTeam::kLeaderFlag) flags |= kRowSecond;
    DrawPersonMarker(r.x, r.y, PersonPicture(flags), flags & kRowOnline);
    Box(d, r.x + 30, r.y + 1, r.w - 30, 20, name, (m.flag & 2) ? kBlue : kWhite, 4);
}

void DrawChatPartner(const UiItemDrawRecord& r, IDisplay& d) {
    const char* name = GetRecentChatPartners().Name(r.ids.index);
    Box(d, r.x, r.y, 154, 16, name, kWhite, 5);
}

void DrawOldChar(const UiItemDrawRecord& r, IDisplay& d) {
    // Nine rows at most, indices 0 to 8.
    if (r.ids.index > 8) return;
    const OldCharEntry* e = GetOldCharEntry(r.ids.index);
    if (!e) return;
    char buf[32];
    // The level is a little-endian 16-bit value at bytes 32 and 33 of the record, and the
    // profession is the byte after it, at 34. GetProfessionName takes the level too.
    const int level = bytes::LoadLe16(e->bytes + 32);
    Box(d, r.x, r.y + 2, 104, 20, e->name().c_str(), kWhite, 5);
    Box(d, r.x + 113, r.y + 2, 100, 20, Decimal(buf, level), kWhite, 5);
    Box(d, r.x + 206, r.y + 2, 126, 20, GetProfessionName(e->bytes[34], level), kWhite, 5);
}

void DrawTransport(const UiItemDrawRecord& r, IDisplay& d) {
    int32_t v1 = 0, v2 = 0;
    const char* name = nullptr;
    // The two numbers come with the entry but are not shown; an entry without a name draws
    // nothing.
    if (!GetTransportEntry(r.ids.index, v1, v2, &name) || !name) return;
    Box(d, r.x, r.y + 1, r.w, 20, name, kWhite, 5);
}

void DrawEmblem(const UiItemDrawRecord& r, IDisplay&) {
    char path[64];
    // The picture files count from 1 and the rows from 0, so row 0 shows emblem1.gsa.
    std::snprintf(path, sizeof path, "res\\effect\\emblem%d.gsa", r.ids.index + 1);
    DrawCentred(Picture(path), r);
}

void DrawBlockedPlayer(const UiItemDrawRecord& r, IDisplay& d) {
    AccountData* account = GetAccountData();
    const RoleRecord* role = account ? account->GetRoleRecord() : nullptr;
    const char* name = role ? role->GetFilteredPlayer(r.ids.index) : "";
    if (!name || !*name) return;
    // The marker is fixed to the off line picture of an ordinary person: the list holds names
    // alone and has no on line state to show.
    DrawPersonMarker(r.x, r.y, 2, false);
    Box(d, r.x + 30, r.y + 1, r.w - 30, 20, name, kWhite, 4);
}

void DrawNpcPortrait(const UiItemDrawRecord& r, IDisplay&) {
    // The portrait shows just while the interaction's state is 1. The row's index plays no part,
    // as there is one NPC at a time.
    if (!g_pGameData || g_pGameData->npcInteract().state != 1) return;
    EffectMgr* fx = EffectMgr::Instance();
    if (SpriteImage* p = fx ? fx->GetNpcPortrait(g_pGameData->npcInteract().npcId) : nullptr) p->Draw(r.x, r.y + 50, 0);
}

// ---- feature rows --------------------------------------------------------------

bool FetchRow(const UiItemDrawRecord& r, ListRow& row) {
    // The index is tested first, so the feature layer is not asked for a negative row.
    return r.ids.index >= 0 && Features().GetListRow(r.ids.dragtype, r.ids.index, row);
}

// Row text i, bounded even when the row left it unterminated.
const char* RowText(char (&out)[ListRow::kTextBytes + 4], const ListRow& row, int i) {
    // The text number is clamped to those a row has, and the buffer is four bytes longer than a
    // text, so a full text fits with its terminator.
    CopyRowText(out, sizeof out, row.text[std::clamp(i, 0, ListRow::kTexts - 1)], ListRow::kTextBytes);
    return out;
}

void DrawTaskRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    // Kind 106 has the strip behind every row, selected or not; the other task kinds get a
    // background just while selected.
    if (r.ids.dragtype == 106)
        DrawPicture(kTaskStrip, r.x, r.y);
    else if (r.state & kStateSelected)
        DrawPicture(kTaskSelection, r.x, r.y);
    // Two buffers are needed because the bounded copy is the source of the shortened one.
    char raw[ListRow::kTextBytes + 4], text[ListRow::kTextBytes + 4];
    CutRowTextToWidth(text, sizeof text, RowText(raw, row, 0), r.w);
    // A row colour of 0 means none was set, and the text is then white.
    Box(d, r.x, r.y, r.w, r.h, text, row.colour ? row.colour : kWhite, 4);
}

void DrawGameBuddy(const UiItemDrawRecord& r, IDisplay& d) {
    if (!ApiMainPlayer()) return;
    ListRow row;
    if (!FetchRow(r, row)) return;
    char text[ListRow::kTextBytes + 4], buf[32];
    DrawPersonMarker(r.x, r.y, PersonPicture(row.flags), row.flags & kRowOnline);
    Box(d, r.x + 30, r.y + 1, r.w - 30, 20, RowText(text, row, 0), kWhite, 4);
    // The number is shown for those on line; for others the text is a single space.
    Box(d, r.x + 160, r.y + 1, 73, 18, (row.flags & kRowOnline) ? Decimal(buf, row.number[0]) : " ", kWhite, 5);
}

void DrawBuddyName(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    char text[ListRow::kTextBytes + 4];
    Box(d, r.x + 30, r.y + 1, r.w - 30, 20, RowText(text, row, 0), kWhite, 4);
    // The mark goes on the name's line, in a box that ends ten pixels before the row's right edge.
    if (row.flags & kRowRejected) Box(d, r.x + 30, r.y + 1, r.w - 40, 20, "R", kRed, 6);
}

void DrawMessengerRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    char text[ListRow::kTextBytes + 4];
    // Rows without the contact flag are plain text from the row's left edge; the contacts get a
    // marker and start 25 pixels in.
    if (!(row.flags & kRowBuddy)) {
        Box(d, r.x, r.y, r.w, r.h, RowText(text, row, 0), kWhite, 4);
        return;
    }
    DrawPersonMarker(r.x, r.y, 3, row.flags & kRowOnline);
    Box(d, r.x + 25, r.y, r.w - 25, r.h, RowText(text, row, 0), kWhite, 4);
}

// Mail: icon and state icon, sender, title, date, two numbers, and the
// attachment and money marks.
void DrawMailRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    SelectionFill(d, r);
    EffectMgr* fx = EffectMgr::Instance();
    // The frame is clamped as a 64-bit value before the cast, so a huge number ends at the last
    // frame and does not wrap to some other one. The state icon is handled the same way.
    if (SpriteImage* icon = fx ? fx->GetMoneyImage(5) : nullptr)
        icon->Draw(r.x + 1, r.y + 4, static_cast<int>(std::clamp<int64_t>(row.number[3], 0, icon->GetFrameCount() - 1)));
    if (SpriteImage* state = fx ? fx->GetMoneyImage(6) : nullptr)
        state->Draw(r.x + 15, r.y + 4, static_cast<int>(std::clamp<int64_t>(row.number[4], 0, state->GetFrameCount() - 1)));
    char text[ListRow::kTextBytes + 4], buf[32];
    Box(d, r.x + 21, r.y + 1, 72, 20, RowText(text, row, 0), kWhite, 4);
    Box(d, r.x + 96, r.y + 1, 121, 20, RowText(text, row, 1), kWhite, 4);
    Box(d, r.x + 221, r.y + 1, 52, 20, RowText(text, row, 2), kWhite, 5);
    Box(d, r.x + 277, r.y + 1, 29, 20, Decimal(buf, row.number[1]), kWhite, 5);
    Box(d, r.x + 309, r.y + 1, 30, 20, Decimal(buf, row.number[2]), kWhite, 5);
    SpriteImage* attach = fx ? fx->GetMoneyImage(4) : nullptr;
    // The mark needs both the flag and the picture, else a 0 stands in its column. It is centred
    // in 21 pixels: a picture 15 wide is drawn at 348 + 3 = 351. The money mark works alike.
    if ((row.flags & kRowAttachment) && attach)
        attach->Draw(r.x + 348 + (21 - attach->GetWidth()) / 2, r.y + 4, 0);
    else
        Box(d, r.x + 348, r.y + 1, 21, 20, "0", kWhite, 5);
    SpriteImage* money = fx ? fx->GetMoneyImage(0) : nullptr;
    if ((row.flags & kRowMoney) && money)
        money->Draw(r.x + 379 + (21 - money->GetWidth()) / 2, r.y + 4, 0);
    else
        Box(d, r.x + 379, r.y + 1, 21, 20, "0", kWhite, 5);
}

void DrawRegMaster(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    SelectionFill(d, r);
    const uint32_t c = (row.flags & kRowOnline) ? kWhite : kGrey;
    char text[ListRow::kTextBytes + 4], buf[32];
    Box(d, r.x + 1, r.y, 72, r.h, RowText(text, row, 0), c, 4);
    Box(d, r.x + 74, r.y, 111, r.h, RowText(text, row, 1), c, 4);
    // Numbers 0 and 1 are the profession and the level; the level is used again for the next
    // column.
    Box(d, r.x + 188, r.y, 48, r.h, GetProfessionName(static_cast<int>(row.number[0]), static_cast<int>(row.number[1])), c, 4);
    Box(d, r.x + 238, r.y, 40, r.h, Decimal(buf, row.number[1]), c, 4);
    Box(d, r.x + 279, r.y, 42, r.h, Decimal(buf, row.number[2]), c, 4);
    Box(d, r.x + 324, r.y, 69, r.h, RowText(text, row, 2), c, 4);
}

void DrawMasterMember(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    // Kind 130 marks its rows as pupils. In kind 129 row 0 is marked as the master and the rest as
    // fellow pupils, so the feature has to deliver the master first.
    const char* mark = r.ids.dragtype == 130 ? "徒" : r.ids.index == 0 ? "师" : "同";
    Box(d, r.x + 1, r.y, 14, r.h, mark, kYellow, 4);
    char text[ListRow::kTextBytes + 4];
    Box(d, r.x + 16, r.y, r.w - 16, r.h, RowText(text, row, 0), (row.flags & kRowOnline) ? kWhite : kGrey, 4);
}

// Trees: the selection background and white text when selected, the open or
// closed marker before a node, the selection marker before a selected leaf.
void DrawTreeText(const UiItemDrawRecord& r, IDisplay& d, const char* text, bool node) {
    const bool selected = r.state & kStateSelected;
    if (selected) DrawPicture("res/uires/common/treesel.gsa", r.x, r.y + 2);
    // The markers sit 15 pixels left of the row's rect, so the list needs that margin. State bit
    // 16 chooses the open picture. A node keeps its open or closed marker when selected, which is
    // why the selection marker comes second.
    if (node)
        DrawPicture((r.state & 16) ? "res/uires/common/treeopen.gsa" : "res/uires/common/treeclose.gsa", r.x - 15, r.y + 1);
    else if (selected)
        DrawPicture("res/uires/common/treemark.gsa", r.x - 15, r.y + 1);
    // Kind 181 has its own colour for rows that are not selected; the help tree and the item book
    // use the common grey.
    const uint32_t c = selected ? kWhite : r.ids.dragtype == 181 ? 0xFFDCC896u : kTreeGrey;
    Box(d, r.x, r.y, r.w, r.h, text, c, 4);
}

void DrawTreeRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    char text[ListRow::kTextBytes + 4];
    DrawTreeText(r, d, RowText(text, row, 0), row.flags & kRowNode);
}

// The help tree: topics are the nodes, their entries the leaves.
void DrawHelpRow(const UiItemDrawRecord& r, IDisplay& d) {
    const ClientInfo& help = ClientInfos();
    if (r.ids.index >= help.HelpCount()) return;
    DrawTreeText(r, d, help.GetHelpTitle(r.ids.index), !help.IsHelpEntry(r.ids.index));
}

// The item book: one leaf per record, its title.
constexpr int kBookTitleAt = 4, kBookTitleBytes = 512;
// The title is a field of 512 bytes starting at byte 4 of the record. The buffer is one byte
// longer, so a title that fills the field still gets its terminator.
void DrawBookRow(const UiItemDrawRecord& r, IDisplay& d) {
    const uint8_t* book = g_pItemMgr ? g_pItemMgr->GetItemBook(r.ids.index) : nullptr;
    if (!book) return;
    char title[kBookTitleBytes + 1];
    CopyRowText(title, sizeof title, reinterpret_cast<const char*>(book + kBookTitleAt), kBookTitleBytes);
    DrawTreeText(r, d, title, false);
}

// Drops the result of DrawFeatureListRow to fit the routine type; a row that is refused simply
// stays blank.
void DrawGenericFeatureRow(const UiItemDrawRecord& r, IDisplay& d) { DrawFeatureListRow(r, d); }

// The PvP battle's result lists: the battle draws its own rows (a seal and a
// coloured bonus among the numbers).
void DrawPvpResultRow(const UiItemDrawRecord& r, IDisplay&) {
    // Just the kind, the index and the top left corner are passed on, so neither the row's size
    // nor its selected state reaches the battle's drawing.
    if (r.ids.index >= 0) Features().DrawListRow(r.ids.dragtype, r.ids.index, r.x, r.y);
}

// ---- the family lists --------------------------------------------------------------

// The family list: relation icon, name, level, member count, prestige, the
// funds as gold, silver and copper with their coins, and the founding date.
void DrawFamilyRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    const bool selected = r.state & kStateSelected;
    // The line picture is laid twice, the second copy 110 pixels further right, to underline more
    // of the row than one copy starts.
    DrawPicture(kFamilyRowLine, r.x, r.y + 17);
    DrawPicture(kFamilyRowLine, r.x + 110, r.y + 17);
    DrawPicture(kFamilyRelation, r.x + 6, r.y + 2, static_cast<int>(std::clamp<int64_t>(row.number[2], 0, 2)));
    // Selected rows turn these columns white; the name and the funds are white in either case.
    const auto pick = [selected](uint32_t c) { return selected ? kWhite : c; };
    char text[ListRow::kTextBytes + 4], buf[32];
    const int y = r.y + 4;
    Box(d, r.x + 34, y, 84, 12, RowText(text, row, 0), kWhite, 5);
    Box(d, r.x + 118, y, 32, 12, RowText(text, row, 1), pick(kGreen), 5);
    Box(d, r.x + 138, y, 60, 12, RowText(text, row, 2), pick(kGreen), 5);
    Box(d, r.x + 186, y, 52, 12, Decimal(buf, row.number[0]), pick(kGrey), 5);
    const int64_t funds = row.number[1];
    // A gold is 1000 silver and a silver 1000 copper: 12345678 splits into 12 gold, 345 silver and
    // 678 copper.
    const int64_t parts[3] = {funds / 1000000, funds % 1000000 / 1000, funds % 1000};
    EffectMgr* fx = EffectMgr::Instance();
    for (int i = 0; i < 3; ++i) {
        // Money images 0, 1 and 2 go with gold, silver and copper, in the order of parts. The
        // coins stand at 240, 286 and 332, with the amounts ten pixels further right.
        if (SpriteImage* coin = fx ? fx->GetMoneyImage(i) : nullptr) coin->Draw(r.x + 240 + 46 * i, y, 0);
        Box(d, r.x + 250 + 46 * i, y, 24, 12, Decimal(buf, parts[i]), kWhite, 5);
    }
    Box(d, r.x + 376, y, 62, 12, RowText(text, row, 3), pick(kGrey), 5);
}

// The family's member details: background, sex symbol, then name,
// profession, level, position text, right name, contribution and days away;
// the position flag after the name. Off line members are grey even when
// selected.
void DrawFamilyMemberRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    const bool selected = r.state & kStateSelected, online = row.flags & kRowOnline;
    const auto pick = [&](uint32_t c) { return !online ? kOfflineGrey : selected ? kWhite : c; };
    // Static, so the held pictures last from row to row and draw to draw; as locals they would be
    // built anew for each member.
    static EffectMgr::ImageRef background{"res/uires/family/detailitembk.gsa"}, sex{kSexLabel},
        positionFlag{"res/uires/family/fmposflag.gsa"};
    DrawPicture(background, r.x, r.y + 17);
    DrawPicture(sex, r.x, r.y + 1, static_cast<int>(std::clamp<int64_t>(row.number[5], 0, 1)));
    char name[ListRow::kTextBytes + 4], text[ListRow::kTextBytes + 4], buf[32];
    RowText(name, row, 0);
    // Any negative value becomes -1, which means no flag, and values above 2 use the last of the
    // frames 0 to 2.
    const int flagFrame = static_cast<int>(std::clamp<int64_t>(row.number[6], -1, 2));
    const int y = r.y + 4;
    const int level = static_cast<int>(std::clamp<int64_t>(row.number[3], 0, 0xFFFF));
    // With a flag the name's box gives up 18 pixels to make room for it.
    Box(d, r.x + 17, y, flagFrame >= 0 ? 79 : 97, 12, name, pick(kMemberName), 5);
    Box(d, r.x + 112, y, 56, 12, GetProfessionName(static_cast<int>(row.number[2]), level), pick(kMemberName), 5);
    Box(d, r.x + 166, y, 47, 12, Decimal(buf, level), pick(kMemberLevel), 5);
    Box(d, r.x + 214, y, 53, 12, RowText(text, row, 1), pick(kGreen), 5);
    Box(d, r.x + 267, y, 60, 12, RowText(text, row, 2), pick(kMemberLevel), 5);
    Box(d, r.x + 329, y, 59, 12, Decimal(buf, row.number[0]), pick(kMemberValue), 5);
    // The time is in seconds and 86400 make a day: 200000 shows 2 days, as the rest is dropped. A
    // negative time counts as 0.
    Box(d, r.x + 388, y, 60, 12, WithUnit(buf, std::max<int64_t>(row.number[4], 0) / 86400, "天"), pick(kMemberLevel), 5);
    // Puts the flag just behind the name. The name's box runs from 17 to 96, so its middle is near
    // 57, and 3 pixels a byte is half the name's width: a name of 8 bytes puts the flag at 57 + 24
    // = 81.
    if (flagFrame >= 0)
        DrawPicture(positionFlag, r.x + 57 + 3 * static_cast<int>(std::strlen(name)), r.y + 1,
                    flagFrame);
}

// The stash levels: the stash icon, the level's name, "价格" and the price.
void DrawStashRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    // A level without a name or with a price of 0 counts as empty and draws nothing, not even the
    // selection.
    if (!FetchRow(r, row) || row.text[0][0] == '\0' || row.number[0] == 0) return;
    SelectionFill(d, r);
    EffectMgr* fx = EffectMgr::Instance();
    if (SpriteImage* icon = fx ? fx->GetFamilyStashImage() : nullptr) icon->Draw(r.x + 13, r.y + 13, 0);
    char text[ListRow::kTextBytes + 4];
    Box(d, r.x + 65, r.y + 5, 63, 17, RowText(text, row, 0), kStashName, 4);
    Box(d, r.x + 65, r.y + 28, 26, 17, "价格", kStashPrice, 4);
    if (fx) fx->DrawMoney(row.number[0], Rect{r.x + 100, r.y + 28, 144, 17}, kWhite, true);
}

// The arena list: the row's strip, the fighting mark while the fight runs,
// then name, level range, map, members and host; match rooms red (dark red
// while fighting), others white (grey while fighting).
void DrawArenaRow(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    const bool fighting = row.flags & kArenaFighting;
    const uint32_t colour = (row.flags & kArenaMatch) ? (fighting ? kArenaMatchFighting : kRed)
                                                      : (fighting ? kOfflineGrey : kWhite);
    DrawPicture("res/uires/arenadlg/arenaitembk.gsa", r.x + 2, r.y + 14);
    DrawPicture("res/uires/arenadlg/arenaitembk.gsa", r.x + 90, r.y + 14);
    if (fighting) DrawPicture("res/uires/arenadlg/fightinglabel.gsa", r.x, r.y + 1);
    char text[ListRow::kTextBytes + 4], buf[64];
    const int y = r.y + 4;
    Box(d, r.x + 15, y, 96, 12, RowText(text, row, 0), colour, 5);
    // PRId64 supplies the right format for a 64-bit number on each platform. Two such numbers take
    // at most 20 characters each, so with the separator they fit the 64 bytes.
    std::snprintf(buf, sizeof buf, "%" PRId64 "-%" PRId64, row.number[0], row.number[1]);
    Box(d, r.x + 112, y, 60, 12, buf, colour, 5);
    Box(d, r.x + 172, y, 55, 12, RowText(text, row, 1), colour, 5);
    std::snprintf(buf, sizeof buf, "%" PRId64 "/%" PRId64, row.number[2], row.number[3]);
    Box(d, r.x + 227, y, 59, 12, buf, colour, 5);
    Box(d, r.x + 286, y, 72, 12, RowText(text, row, 2), colour, 5);
}

// ---- rows of the game-API layer ----------------------------------------------------

// The quiz options: the selection strip behind an open option under the
// pointer; answered options grey.
void DrawQuizOption(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    if (!FetchRow(r, row)) return;
    // In this kind bit 0 means answered, though the social lists use the same bit for on line.
    const bool answered = row.flags & 1;
    if (!answered && (r.state & kStateHover)) DrawPicture("res/uires/sysdlg/selbk.gsa", r.x, r.y + 3);
    char text[ListRow::kTextBytes + 4];
    Box(d, r.x, r.y + 4, 232, 12, RowText(text, row, 0), answered ? kOfflineGrey : kWhite, 4);
}

// The hair dialog's rows: the head with the option tried on, its name, and
// its price when it has one.
void DrawHairRow(const UiItemDrawRecord& r, IDisplay& d) {
    const CMainPlayer* me = ApiMainPlayer();
    const int32_t option = GetHairOptionId(r.ids.index);
    if (!me || !option) return;
    // Starts from the player's own hair colour and style, in the order HairLook declares them, and
    // swaps one of the two for the option, depending on the mode. The player's attributes are not
    // changed.
    const HairLook look =
        TryHairOption({me->Attrib().GetValue(57), me->Attrib().GetValue(41)}, GetHairChangeMode(), option);
    EffectMgr* fx = EffectMgr::Instance();
    if (SpriteImage* head = fx ? fx->GetHeadImage(look.colour, look.style, me->GetGender()) : nullptr)
        head->Draw(r.x + 10, r.y + 10, 0);
    char name[64];
    CopyRowText(name, sizeof name, GetHairOptionName(r.ids.index).c_str(), 63);
    Box(d, r.x + 50, r.y, r.w - 50, r.h / 2, name, kWhite, 5);
    std::string item;
    int64_t price = 0;
    // The call also gives an item name, which this row does not show. The price starts at 0, and
    // the money in the lower half is drawn just for a price above that.
    GetHairOptionCost(r.ids.index, item, price);
    if (price > 0 && fx) fx->DrawMoney(price, Rect{r.x + 50, r.y + r.h / 2, r.w - 50, r.h / 2}, kWhite, false);
}

// An item shown by its id (the row index).
void DrawItemById(const UiItemDrawRecord& r, IDisplay&) {
    // Item ids start at 1 here. The description is looked up first, so a preview item is asked for
    // only when the id is known.
    if (r.ids.index < 1 || !g_pItemMgr || !g_pItemMgr->FindItemDesc(r.ids.index)) return;
    CItem* item = g_pItemMgr->GetPreviewItem(r.ids.index);
    if (item) DrawSpriteCentered(item->GetIconImage(), Rect{r.x, r.y, r.w, r.h}, false);
}

// The mount slot: the skill the pet mount rides with, framed.
void DrawMountSkill(const UiItemDrawRecord& r, IDisplay&) {
    CSkill* skill = g_pSkillMgr && g_pSkillMgr->rideSkill ? g_pSkillMgr->FindSkill(g_pSkillMgr->rideSkill) : nullptr;
    if (!skill) return;
    // The icon goes first so that the frame lies over its edges.
    DrawSpriteCentered(skill->GetIconImage(), Rect{r.x, r.y, r.w, r.h}, false);
    DrawCentred(Picture("res/effect/skillbtn.gsa"), r);
}

// The team cover: the covenant's figure of the team, or the player's own
// while the cover mode is on.
void DrawTeamCover(const UiItemDrawRecord& r, IDisplay&) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me) return;
    // A mode other than 0 takes the player's own covenant. Otherwise it is the team's, and without
    // a team there is none and the cover stays empty.
    TeamCovenant* c = GetTeamCovenantMode() != 0 ? me->GetCovenant() : me->GetTeam() ? me->GetTeam()->GetCovenant() : nullptr;
    if (AvatarSprite* figure = c ? c->GetEffect() : nullptr) DrawSpriteCentered(figure, Rect{r.x, r.y, r.w, r.h}, false);
}

// The sketch map's gates of the bar under the pointer.
void DrawSketchGates(const UiItemDrawRecord& r, IDisplay&) {
    const auto& bars = WorldBarPoints();
    // The row's index is the bar's number, and gates appear just while the pointer is over that
    // bar's row.
    if (!(r.state & kStateHover) || r.ids.index >= static_cast<int>(bars.size())) return;
    SpriteImage* gate = Picture("res/uires/sketchmap/gate.gsa");
    if (!gate) return;
    const bool wide = g_pGameData && g_pGameData->services().GetConfigValue("screentype") != 0;
    for (const WorldBarPoint& p : bars[static_cast<size_t>(r.ids.index)]) {
        // The points are absolute places, not offsets from the row. With a screentype other than 0
        // they move by 112 and 84, so a gate at 300, 200 is centred on 412, 284.
        const int x = p.x + (wide ? 112 : 0), y = p.y + (wide ? 84 : 0);
        gate->Draw(x - gate->GetWidth() / 2, y - gate->GetHeight() / 2, 0);
    }
}

// The wardrobe's slots: locked past the capacity; an open slot tells the
// page where it sits (UI event 270, once per change of its place) and is
// drawn as an item slot.
constexpr int kWardrobeSlots = 200;
// The starting values lie far outside any screen, so the first draw of an open slot counts as a
// change and its place gets reported.
struct WardrobePlace {
    int x = INT32_MIN, y = INT32_MIN;
};
// One entry a slot, indexed by the row and kept for the whole run. A slot drawn again at the same
// place therefore sends no further event.
WardrobePlace g_wardrobePlaces[kWardrobeSlots];

void DrawWardrobeSlot(const UiItemDrawRecord& r, IDisplay& d) {
    ListRow row;
    // The index limit also guards the array of places below, which has exactly kWardrobeSlots
    // entries.
    if (r.ids.index >= kWardrobeSlots || !FetchRow(r, row)) return;
    // Bit 0 marks an open slot here. A locked one returns early and so reports no place.
    if (!(row.flags & 1)) {
        DrawCentred(Picture("res/uires/magicstore/lock.gsa"), r);
        return;
    }
    UiRoot* root = GetUiRoot();
    const WIDGET* list = root ? root->FindByPath(kWardrobeList) : nullptr;
    // Without the list widget the origin is 0, 0, and the place is then given in screen
    // coordinates.
    const Rect at = list ? list->GetRect() : Rect{};
    WardrobePlace& last = g_wardrobePlaces[r.ids.index];
    // The place is relative to the list with an inset of 3 and 2 pixels: a row at x 503 in a list
    // at x 400 gives 503 + 3 - 400 = 106.
    const int x = r.x + 3 - at.x, y = r.y + 2 - at.y;
    if (last.x != x || last.y != y) {
        last = {x, y};
        // The event is put off rather than fired in the middle of drawing, where its handlers
        // could change the widgets being drawn. By then this call has returned, so x and y are
        // captured by value. The new place is stored beforehand, so the next draw does not queue
        // it again.
        RunAfterUiDraw([x, y] { FireGameUiEvent(kUiWardrobeSlot, UiEventArgs::Of(1, x, y)); });
    }
    DrawGeneralItemSlot(r, d);
}

struct KindRoutine {
    int kind;
    SlotRowRoutine routine;
};

// Kinds that share a routine are told apart inside it by the drag type, as the task, master and
// tree rows do. No kind stands both here and in kFeatureKinds; one that did would end up with the
// table drawing, which is registered last.
const KindRoutine kRoutines[] = {
    {150, DrawNearPlayer},     {152, DrawNearTeam},       {153, DrawNearTeamMember}, {180, DrawTeamRow},
    {114, DrawTeamMemberRow},  {167, DrawChatPartner},    {174, DrawOldChar},        {109, DrawTransport},
    {125, DrawEmblem},         {136, DrawBlockedPlayer},  {112, DrawNpcPortrait},    {103, DrawTaskRow},
    {104, DrawTaskRow},        {105, DrawTaskRow},        {106, DrawTaskRow},        {107, DrawGameBuddy},
    {115, DrawBuddyName},      {108, DrawMessengerRow},   {126, DrawMessengerRow},   {110, DrawMailRow},
    {128, DrawRegMaster},      {129, DrawMasterMember},   {130, DrawMasterMember},   {181, DrawTreeRow},
    {116, DrawHelpRow},        {117, DrawBookRow},
    {186, DrawMtTeamMember},   {143, DrawFamilyRow},      {145, DrawFamilyMemberRow}, {127, DrawStashRow},
    {146, DrawQuizOption},     {118, DrawHairRow},        {111, DrawItemById},       {124, DrawMountSkill},
    {151, DrawTeamCover},      {164, DrawSketchGates},    {45, DrawWardrobeSlot},    {144, DrawArenaRow},
    {184, DrawPvpResultRow},   {185, DrawPvpResultRow},
};

// Feature lists drawn by their column table.
constexpr int kFeatureKinds[] = {135, 137, 138, 147, 148, 149, 154, 155, 156, 157, 158, 161, 162, 163, 165,
                                 168, 169, 170, 172, 176, 177, 178, 179, 182, 183, 188, 189, 190, 191,
                                 192, 193, 194, 195, 196, 197};

}  // namespace

// Copies at most max bytes without splitting a double-byte character, and ends the result with a
// terminator whenever out has room for one. Null text gives an empty string. With a limit of 10,
// nine plain letters followed by a double-byte character give nine bytes.
void CopyRowText(char* out, int outSize, const char* text, int max) {
    if (!out || outSize <= 0) return;
    int n = 0;
    // One byte is held back for the terminator, whatever max allows.
    const int limit = std::min(max, outSize - 1);
    for (const char* p = text ? text : ""; n < limit && p[0];) {
        // A double-byte character is kept whole or left out, and so is a
        // lead byte without its second byte.
        if (static_cast<uint8_t>(p[0]) >= 0x81) {
            // The room is tested before the second byte is read, so a lead byte at the very end of
            // a field of max bytes does not cause a read past it.
            if (n + 2 > limit || !p[1]) break;
            out[n++] = *p++;
        }
        // Copies a single-byte character, or the second byte of the pair whose lead byte was
        // copied just above.
        out[n++] = *p++;
    }
    out[n] = '\0';
}

void CutRowTextToWidth(char* out, int outSize, const char* text, int width) {
    // A negative width, as from a row narrower than its margins, counts as no room.
    const int fits = std::max(0, width / kByteWidth);
    const int length = static_cast<int>(std::strlen(text ? text : ""));
    // Below three bytes there is no room for a character and the dots, so the text is then copied
    // uncut, as is one that fits.
    if (length <= fits || fits < 3) {
        CopyRowText(out, outSize, text, outSize - 1);
        return;
    }
    // Both limits leave two bytes for the dots, one for the width and one for the buffer. At 60
    // pixels ten bytes fit, so a text of 12 bytes becomes its first 8 and the dots.
    CopyRowText(out, outSize - 2, text, fits - 2);
    std::strcat(out, "..");
}

// Turns one cell into text and draws it in the column's box. A cell type that writes nothing
// leaves the buffer empty, and Box then draws nothing.
void DrawRowColumn(IDisplay& d, const UiItemDrawRecord& r, const RowColumn& c, const ListRow& row, int index) {
    char text[ListRow::kTextBytes + 4] = "";
    // The number is read below for text cells as well, so the field is clamped for every cell
    // type; RowText clamps the text number itself.
    const int f = std::clamp<int>(c.field, 0, ListRow::kNumbers - 1);
    const int f2 = std::clamp<int>(c.field2, 0, ListRow::kNumbers - 1);
    const int64_t n = row.number[f];
    switch (c.cell) {
    case RowCell::Text: RowText(text, row, c.field); break;
    case RowCell::Number: FormatDecimal(text, sizeof text, n); break;
    // The rank comes from the row's place in the list, not from its data: index 0 shows 1.
    // Widening before the addition keeps it from overflowing.
    case RowCell::Rank: FormatDecimal(text, sizeof text, int64_t{index} + 1); break;
    // Both values are clamped while still 64-bit, so an odd number from the row cannot wrap into
    // some other profession or level when cast.
    case RowCell::Profession:
        CopyRowText(text, sizeof text,
                    GetProfessionName(static_cast<int>(std::clamp<int64_t>(n, -1, 255)),
                                      static_cast<int>(std::clamp<int64_t>(row.number[f2], 0, 1000))),
                    ListRow::kTextBytes);
        break;
    case RowCell::Days: WithUnit(text, n / 86400, "天"); break;
    case RowCell::Seconds: WithUnit(text, n, "秒"); break;
    case RowCell::Grade: {
        static const char* const kGrades[] = {"B", "A", "S", "SS"};
        // Grades 1 to 4 show B, A, S and SS; any other number leaves the cell blank.
        if (n >= 1 && n <= 4) std::snprintf(text, sizeof text, "%s", kGrades[n - 1]);
        break;
    }
    case RowCell::NoneOrNumber:
        // Zero shows the word for none; other numbers are shown as they are.
        if (n == 0)
            std::snprintf(text, sizeof text, "无");
        else
            FormatDecimal(text, sizeof text, n);
        break;
    }
    // A width of 0 or below is taken off the row's width: -25 in a row 200 wide gives 175. A
    // height of 0 or below gives the row's full height.
    const int width = c.width > 0 ? c.width : r.w + c.width;
    const int height = c.height > 0 ? c.height : r.h;
    Box(d, r.x + c.offset, r.y + c.top, width, height, text, c.colour ? c.colour : row.colour, c.align);
}

// True when the row was drawn. The checks all come before the first drawing call, so a false
// result means that nothing, not even the background, was put on the screen.
bool DrawFeatureListRow(const UiItemDrawRecord& r, IDisplay& d) {
    const int kind = r.ids.dragtype, index = r.ids.index;
    if (index < 0 || kind < 0) return false;
    const RowLayout* layout = FindRowLayout(kind);
    if (!layout || (layout->maxRows >= 0 && index >= layout->maxRows)) return false;
    ListRow row;
    if (!Features().GetListRow(kind, index, row)) return false;
    // For layouts that ask for it, an empty first text marks an unused place, which would
    // otherwise show a rank and a zero.
    if (layout->needsText && row.text[0][0] == '\0') return false;
    if (layout->background) DrawPicture(layout->background, r.x, r.y);
    for (int i = 0; i < layout->count; ++i) {
        // Works on a copy because the table is constant and shared by all rows. For a flagged
        // entry the offset goes from 2 to 26, while the width stays as it is.
        RowColumn c = layout->columns[i];
        // A flagged land entry sits further in.
        if ((kind == 176 || kind == 177) && (row.flags & 1)) c.offset = 26;
        DrawRowColumn(d, r, c, row, index);
    }
    return true;
}

// Fills the slot drawing's table from the two lists above. A new kind needs an entry in kRoutines,
// or one in kFeatureKinds together with a layout; with no layout the shared routine would draw
// nothing for it.
void RegisterListRowRoutines() {
    for (const KindRoutine& k : kRoutines) SetSlotRowRoutine(k.kind, k.routine);
    for (int kind : kFeatureKinds) SetSlotRowRoutine(kind, DrawGenericFeatureRow);
}
