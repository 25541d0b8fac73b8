/*
 * Runs a timed question from the server and the pictures that go with it. Message 42 fills the
 * question's state and starts two timers, one for the answer and one for the banner; Tick runs
 * them down, the widgets and the banner draw from them, and the script reads the answers and sends
 * the choice. A game event tells listeners of a new question or a time-out. The zone picture has
 * its own message and storage and shares only the decoding and the widget dispatch.
 */
#include "features/social/probe_quiz.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/account_data.h"
#include "core/log.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "gameapi/game_api.h"
#include "gameapi/widget_hooks.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"
#include "world/game_data.h"
#include "world/world_context.h"

const char* const kProbeInfoText = "神医的问题来啦，一定要在限定时间内答对哦，答错或者不回答，会被赶出Starwick世界。";
const char* const kBannerTitle = "亲爱的用户您好：";
const char* const kBannerText =
    "好消息啊！又到了天降神医的时间了哦！大家为了解救Starwick世界的劫难，付出多多，上天为了感谢各位，特派神医下凡，"
    "为大家治病。只要你答对神医的问题，他就会免费为你治疗！";

namespace {

ProbeQuiz* g_probe = nullptr;
constexpr int kRoleNoticeOffset = 68;  // the role's "notice" word: the banner shows while it is 1

void OnMessage42(const uint8_t* body, int length) {
    if (g_probe) g_probe->OnProbeQuestion(body, length);
}

// A plain function, since the check is installed as a function pointer; it answers false once the
// module is gone.
bool ZoneImageShown() { return g_probe && g_probe->HasZoneVerifyImage(); }

// The picture bytes a body really holds: the length field clamped to the
// field's capacity and to what arrived.
std::span<const uint8_t> PictureBytes(const MsgBody& b, const char* what) {
    const int32_t field = b.I32(14);
    const int length = std::clamp<int32_t>(field, 0, ProbeQuiz::kPictureMax);
    if (length != field) LogError("%s: picture length %d outside 0..%d", what, field, ProbeQuiz::kPictureMax);
    // A length field of 5000 is cut to 4096 first; if the body holds 1018 bytes, 1018 - 18 = 1000
    // of them are used. A body shorter than the header would give a negative number, hence the
    // floor at 0.
    const int present = std::max(0, std::min(length, b.length() - ProbeQuiz::kPictureAt));
    if (present <= 0) return {};
    return {b.data() + ProbeQuiz::kPictureAt, static_cast<size_t>(present)};
}

int LuaGetProbeInfo(lua_State* L) {
    lua_newtable(L);
    const int n = g_probe ? g_probe->AnswerCount() : 0;
    LuaSetFieldInt(L, "num", n, -1);
    LuaSetFieldString(L, "info", kProbeInfoText, -1);
    lua_pushstring(L, "desc");
    lua_newtable(L);
    // Lua keys start at 1 while the answers are counted from 0.
    for (int i = 0; i < n; ++i) LuaSetIndexString(L, i + 1, g_probe->AnswerText(i).c_str(), -1);
    // Stores the inner table under "desc" and pops both key and value, leaving the outer table on
    // top as the one result.
    lua_settable(L, -3);
    return 1;
}

int LuaConfirmProbe(lua_State* L) {
    // The second argument must be true for the answer to leave; otherwise the countdown goes on.
    if (g_probe && ApiArgBool(L, 2)) g_probe->ConfirmProbe(ApiArgInt(L, 1));
    return 0;
}

}  // namespace

ProbeQuiz::ProbeQuiz() { g_probe = this; }
ProbeQuiz::~ProbeQuiz() {
    // Hooks are released only by the object that g_probe still names, so a newer module keeps its
    // own.
    if (g_probe == this) {
        g_probe = nullptr;
        SetZoneImageCheck(nullptr);
        if (RegisteredServerMessage(42) == &OnMessage42) RegisterServerMessage(42, nullptr);
    }
}
ProbeQuiz* ProbeQuiz::Instance() { return g_probe; }

void ProbeQuiz::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::ZoneVerify, *this, Name());
    for (int kind : {16, 17, 21}) hub.ClaimFeatureWidget(kind, *this, Name());
    RegisterServerMessage(42, &OnMessage42);
    SetZoneImageCheck(&ZoneImageShown);
}

void ProbeQuiz::Register(ScriptHost& host) {
    host.RegisterGlobal("GetProbeInfo", LuaGetProbeInfo);
    host.RegisterGlobal("ConfirmProbe", LuaConfirmProbe);
}

void ProbeQuiz::OnProbeQuestion(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    // Returns before any field is touched: a question already running keeps its timer, picture and
    // answers.
    if (b.I16(12) == kIgnoredKind) return;
    value0_ = b.I32(0);
    value1_ = b.I32(4);
    // A negative or huge limit cannot overflow the countdown.
    countdown_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.I32(8)} * 1000, INT32_MIN, INT32_MAX));
    bannerMs_ = kBannerMs;
    const std::span<const uint8_t> picture = PictureBytes(b, "healer question");
    pictureLength_ = static_cast<int>(picture.size());
    // The old picture goes even when the new body brings none, so it can't be shown with another
    // question.
    picture_.Reset();
    if (!picture.empty()) picture_ = RefPtr<SpriteImage>::Adopt(new SpriteImage(FeatureDisplay(), picture));
    // At most six answers, and only those the body holds.
    const int count = std::clamp<int>(b.I16(kAnswerCountAt), 0, kMaxAnswers);
    if (count != b.I16(kAnswerCountAt)) LogError("healer question: %d answers outside 0..%d", b.I16(kAnswerCountAt), kMaxAnswers);
    answers_.clear();
    // Entries lie 4102 bytes apart with the text 2 bytes in: the second begins at 4116 + 4102 =
    // 8218 and its text at 8220. A short body ends the loop early, so AnswerCount may be less than
    // the count sent.
    for (int i = 0; i < count && b.Has(kAnswersAt + i * kAnswerSize, 2); ++i)
        answers_.push_back(b.Text(kAnswersAt + i * kAnswerSize + 2, kAnswerTextSize));
    // Sent after the whole state is set, because listeners may read it at once. The argument 0
    // means a new question, -1 a time-out.
    DispatchGameEvent(kEventProbe, 0, 0);
}

void ProbeQuiz::OnZoneVerifyImage(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    const std::span<const uint8_t> picture = PictureBytes(b, "zone picture");
    zonePicture_.Reset();
    if (!picture.empty()) zonePicture_ = RefPtr<SpriteImage>::Adopt(new SpriteImage(FeatureDisplay(), picture));
}

bool ProbeQuiz::HasZoneVerifyImage() const {
    // Other game states hide the picture without freeing it, and an image without frames counts as
    // none.
    return GetGameState() == 7 && zonePicture_ && zonePicture_->GetFrameCount() > 0;
}

void ProbeQuiz::TickProbeTimers(int32_t ms) {
    ms = std::max(ms, 0);  // time never runs back
    // Only a positive countdown runs, so the time-out event is raised once and never for an
    // answered question.
    if (countdown_ > 0) {
        countdown_ -= ms;
        // Reaching exactly 0 is a time-out too: 0 would read as "no question".
        if (countdown_ <= 0) {
            countdown_ = -1;
            DispatchGameEvent(kEventProbe, -1, 0);
        }
    }
    // May end below 0, which the banner drawing treats like 0.
    if (bannerMs_ > 0) bannerMs_ -= ms;
}

void ProbeQuiz::ConfirmProbe(int32_t answer) {
    RequestWriter(42).I32(0, value0_).I32(4, value1_).U16(8, 0).I32(10, answer).Send();
    // With -1 the timer stops and no time-out event follows the answer.
    countdown_ = -1;
}

const std::string& ProbeQuiz::AnswerText(int i) const {
    static const std::string kNone;
    // An index out of range gets a static empty string, so the returned reference stays valid.
    return i >= 0 && i < AnswerCount() ? answers_[static_cast<size_t>(i)] : kNone;
}

std::string ProbeQuiz::CountdownText() const {
    if (countdown_ < 0) return {};
    char text[16];
    // Whole seconds, rounded down and padded to three digits: 45999 ms shows 045.
    std::snprintf(text, sizeof text, "倒计时:%.3d", countdown_ / 1000);
    return text;
}

void ProbeQuiz::DrawProbeImage(int x, int y) {
    if (picture_) picture_->Draw(x, y, 0);
}

void ProbeQuiz::DrawProbeCountdown(const Rect& r) { DrawProbeCountdown(FeatureDisplay(), r); }

void ProbeQuiz::DrawProbeCountdown(IDisplay* display, const Rect& r) const {
    if (!display || countdown_ < 0) return;
    const std::string text = CountdownText();
    display->DrawTextBox(r.x, r.y + r.h / 2 - 6, r.w, r.h, text.c_str(), 12, 0, 0xFFFF0000u, kTextMiddle);
}

void ProbeQuiz::DrawZoneVerifyImage(const Rect& r) {
    if (!zonePicture_) return;
    // Centres the picture: 120 pixels wide in a widget of 200 starts 40 pixels in. A larger
    // picture gets a negative offset and sticks out on both sides.
    zonePicture_->Draw(r.x + (r.w - zonePicture_->GetWidth()) / 2, r.y + (r.h - zonePicture_->GetHeight()) / 2, 0);
}

void ProbeQuiz::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) {
    switch (kind) {
    case 16: DrawProbeImage(rect.x, rect.y); break;
    case 17: DrawProbeCountdown(rect); break;
    case 21: DrawZoneVerifyImage(rect); break;
    default: break;
    }
}

void ProbeQuiz::Draw(WorldDrawStage stage) {
    if (stage == WorldDrawStage::BeforeUi) DrawHealerBanner();
}

void ProbeQuiz::DrawHealerBanner() {
    const RoleRecord* role = World().role;
    if (!role || role->GetSetting(kRoleNoticeOffset) != 1) return;
    int w = 0, h = 0;
    FeatureScreenSize(w, h);
    DrawHealerBanner(FeatureDisplay(), w, h);
}

void ProbeQuiz::DrawHealerBanner(IDisplay* display, int w, int h) const {
    if (!display || bannerMs_ <= 0) return;
    // Opaque until the last 2000 ms, then fading in proportion: 1000 ms left gives 1000 * 255 /
    // 2000 = 127.
    const uint32_t alpha = bannerMs_ >= kBannerFadeMs ? 255u : static_cast<uint32_t>(bannerMs_ * 255 / kBannerFadeMs);
    const uint32_t shadow = alpha << 24, yellow = alpha << 24 | 0xFFFF00u;
    // 8 pixels a byte of the first line.
    const int bannerWidth = 8 * static_cast<int>(std::char_traits<char>::length(kBannerTitle));
    const int y0 = h / 5;
    const int x1 = (w - bannerWidth) / 2;
    // The shadow goes first, one pixel right and down, so the yellow text lies over it; both share
    // one alpha and fade together.
    display->DrawTextBox(x1 + 1, y0 + 1, bannerWidth, 16, kBannerTitle, 16, 0, shadow, kTextMiddle);
    display->DrawTextBox(x1, y0, bannerWidth, 16, kBannerTitle, 16, 0, yellow, kTextMiddle);
    const int x2 = (w - 400) / 2;
    display->DrawTextBox(x2 + 1, y0 + 21, 400, 400, kBannerText, 12, 0, shadow, 0);
    display->DrawTextBox(x2, y0 + 20, 400, 400, kBannerText, 12, 0, yellow, 0);
}
