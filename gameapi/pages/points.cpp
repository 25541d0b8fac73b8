/*
 * Lets the player try out a spread of free points before sending it. The trial lives in the
 * player's `SecondAttrib` as differences to the real attributes, with spent points as a negative
 * free-point entry. Single additions and the automatic split both write there, refresh the derived
 * halves and announce the change; confirming sends the six amounts or drops them, and clears the
 * preview either way.
 */
#include "gameapi/pages/points.h"

#include <algorithm>

#include "gameapi/game_api.h"
#include "net/requests/player_requests.h"
#include "net/world/chat_msgs.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

constexpr int kFreePoints = 45;
constexpr int kPanelsChanged = 1124;
// The request carries each attribute's points in 16 bits.
constexpr int64_t kMaxPreview = 0xFFFF;
// The request array holds bare values, so position alone tells which attribute each belongs to:
// the last entry is attribute 61.
constexpr int kSentOrder[6] = {1, 3, 5, 7, 9, 61};

// Rows 1..10.
constexpr PointSplit kSplits[] = {
    {{1, 5, 0}, {2, 2, 0}}, {{7, 5, 0}, {2, 2, 0}},  {{9, 5, 0}, {2, 2, 0}}, {{5, 61, 0}, {2, 2, 0}},
    {{3, 61, 0}, {2, 2, 0}}, {{1, 5, 0}, {1, 3, 0}}, {{1, 7, 5}, {1, 1, 2}}, {{7, 9, 0}, {2, 2, 0}},
    {{5, 3, 61}, {1, 1, 2}}, {{3, 61, 0}, {2, 2, 0}},
};

// Halves derived from the preview's own values: attack from STR, hit from
// DEX, defence from AGI, magic attack from INT, magic defence from SPI.
void RecomputeHalves(CRPGAttrib& preview) {
    const int32_t str = preview.GetValue(1) / 2;
    preview.SetValue(29, str);
    preview.SetValue(31, str);
    preview.SetValue(19, preview.GetValue(9) / 2);
    preview.SetValue(13, preview.GetValue(7) / 2);
    preview.SetValue(15, preview.GetValue(3) / 2);
    preview.SetValue(17, preview.GetValue(61) / 2);
}

// The halves are set before the event goes out, so handlers that read the preview see matching
// values.
void PreviewChanged(CRPGAttrib& preview) {
    RecomputeHalves(preview);
    DispatchGameEvent(kPanelsChanged, 0, 0);
}

}  // namespace

const PointSplit* FindPointSplit(int profession) {
    return profession >= 1 && profession <= static_cast<int>(std::size(kSplits)) ? &kSplits[profession - 1] : nullptr;
}

// Nothing changes unless all checks pass. With 10 real free points, adding 4 leaves -4 in the
// preview and 6 to spend; adding 7 more would give -11 + 10 = -1 and is refused.
bool AddPreviewPoints(CMainPlayer& player, int type, int64_t v) {
    if (!IsExposedPlayerAttrib(type)) return false;
    CRPGAttrib& preview = player.SecondAttrib();
    const int64_t b = int64_t(preview.GetValue(type)) + v;
    const int64_t c = int64_t(preview.GetValue(kFreePoints)) - v;
    if (b < 0 || b > kMaxPreview || c + player.Attrib().GetValue(kFreePoints) < 0) return false;
    preview.SetValue(type, static_cast<int32_t>(b));
    preview.SetValue(kFreePoints, static_cast<int32_t>(c));
    PreviewChanged(preview);
    return true;
}

// Replaces any earlier preview, but a profession without a row leaves it untouched. Rounding
// leftovers go to the third attribute if it has a weight, otherwise to the first: 7 points at 2:2
// become 4 and 3, and 10 at 1:1:2 become 2, 2 and 6.
void DistributePlayerPoints(CMainPlayer& player) {
    const int profession = player.GetProfession() != 0 ? player.GetProfession() : player.GetBaseProfession();
    const PointSplit* row = FindPointSplit(profession);
    if (!row) return;
    // Each share must fit the request's field; more free points than that
    // are left for the next distribution.
    const int64_t free = std::clamp<int64_t>(player.Attrib().GetValue(kFreePoints), 0, kMaxPreview);
    CRPGAttrib& preview = player.SecondAttrib();
    preview.Clear();
    preview.SetValue(kFreePoints, static_cast<int32_t>(-free));
    const int64_t s = int64_t(row->weights[0]) + row->weights[1] + row->weights[2];
    int64_t x1 = free * row->weights[0] / s;
    const int64_t x2 = free * row->weights[1] / s;
    const int64_t r = free - x1 - x2;
    if (row->weights[2] == 0) x1 += r;
    preview.SetValue(row->attribs[0], static_cast<int32_t>(x1));
    preview.SetValue(row->attribs[1], static_cast<int32_t>(x2));
    if (row->weights[2] != 0) preview.SetValue(row->attribs[2], static_cast<int32_t>(r));
    PreviewChanged(preview);
}

// The amounts must be read before `Clear` wipes them. The panels are notified even without a
// player.
void ConfirmPlayerPoints(CMainPlayer* player, bool commit) {
    if (player) {
        CRPGAttrib& preview = player->SecondAttrib();
        if (commit) {
            int32_t pending[6];
            for (int i = 0; i < 6; ++i) pending[i] = preview.GetValue(kSentOrder[i]);
            CmdConfirmUsePoints(pending);
        }
        preview.Clear();
    }
    DispatchGameEvent(kPanelsChanged, 0, 0);
}

int LuaConfirmUsePoints(lua_State* L) {
    ConfirmPlayerPoints(ApiMainPlayer(), ApiArgBool(L, 1));
    return 0;
}

int LuaDistributePoints(lua_State*) {
    if (CMainPlayer* p = ApiMainPlayer()) DistributePlayerPoints(*p);
    return 0;
}

// The points are sent by ConfirmUsePoints; the page's old assign button has
// nothing left to do.
int LuaAssignPoints(lua_State*) { return 0; }
