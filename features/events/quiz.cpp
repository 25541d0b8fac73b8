/*
 * Runs the quiz contest on the client, driven by message 1107. The server's sub-types fill one raw
 * header block, the current question with its options, and two record lists. ShowWindow turns that
 * state into text and fires it to the UI scripts, which call back through three bound functions
 * that check the state and send the player's choice. UpdateQuiz moves the clock and the screen
 * effects on between messages, and the server's progress block corrects the clock. Answered
 * questions go into a history per quiz type, loaded when a quiz starts and saved at the end of the
 * run.
 */
#include "features/events/quiz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/text_util.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/effect.h"
#include "net/login_records.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_sound.h"
#include "ov_cs_layout.h"

namespace {

// Message 1107 after its sub-type byte, and the contest header's fields (the
// progress block sits in the header at its own place).
constexpr int kData = ov_cs::SvrQuiz::data;
namespace qh = ov_cs::QuizHeader;
namespace qp = ov_cs::QuizProgress;
// These offsets count from the start of the header, not of the progress block, because HeaderI16,
// HeaderU16 and HeaderI32 read header_ directly. CopyProgress overwrites the same place, so one
// set of offsets serves both the start message and later updates.
constexpr int kStageAt = qh::progress + qp::stage, kAnsweredAt = qh::progress + qp::answered;
constexpr int kQuestionsAt = qh::progress + qp::questions, kDisplay1At = qh::progress + qp::display1;
constexpr int kDisplay2At = qh::progress + qp::display2, kDisplay3At = qh::progress + qp::display3;
constexpr int kElapsedAt = qh::progress + qp::elapsed, kTotalScoreAt = qh::progress + qp::totalScore;
constexpr int kCompetitionAt = qh::progress + qp::competition, kStarCountAt = qh::progress + qp::starCount;
constexpr int kStarsAt = qh::progress + qp::stars;

// The message handler and the script functions are plain functions without an object, so they
// reach the quiz through this pointer. It is null before construction and after the current
// object's destruction, and each of them then does nothing.
QuizEvents* g_quiz = nullptr;

constexpr int kMsgQuiz = 1107;
constexpr int kUiWindow = 122, kUiHistory = 123, kUiList1 = 124, kUiClock = 126, kUiContest = 127, kUiScored = 128,
              kUiList2 = 144, kUiClosed = 145;
constexpr int kActionQuiz = 26;
constexpr int kBoxKind = 5;
// The index is the star slot. A 0 marks a slot with no item, which RefreshStars leaves empty in
// the container.
constexpr int kStarItems[QuizEvents::kStars] = {12103, 12104, 12105, 0, 0};

// The option and notice texts also serve as markers: SetAnswerOption recognises the history and
// give-up rows by comparing text, and RecordQuestion skips notices by their beginning. Changing
// how a row is built without its constant breaks those checks.
constexpr const char* kHistoryOption = "查看答题的历史记录";
constexpr const char* kGiveUp = "放弃此题";
constexpr const char* kStagePass = "本关通过，请找下一关考官：";
constexpr const char* kCompleted = "恭喜你顺利完成本次挑战！";
constexpr const char* kContestEnded = "本次比赛已结束。";
constexpr const char* kEventEnded = "本次活动已结束。";
constexpr const char* kEndedEvent = "活动已结束，你无法选择。";
constexpr const char* kEndedContest = "本次比赛已结束，你无法选择。";
constexpr const char* kPrefixEvent = "本次活动已结束。\n你本次挑战的得分为：";
constexpr const char* kPrefixContest = "本次比赛已结束。\n你本次挑战的得分为：";
// Indexed by the header's stage, so ShowWindow checks for 0 to 3 before using it.
constexpr const char* kExaminers[] = {
    "/C16桃源东/C00——/C17考官一号/C16（83/58）/C00",
    "/C16长乐东/C00——/C17考官二号/C16（107/61）/C00",
    "/C16桃源西/C00——/C17考官三号/C16（78/75）/C00",
    "/C16长乐西/C00——/C17考官四号/C16（195/57）/C00",
};

// The timed screen-effect table: ids 6..34 (position 100: on the player).
struct EffectRow {
    const char* file;
    int sound;  // 0: none
    // Offsets added to the drawing widget's corner. An x equal to kOnPlayer is a marker instead of
    // a position and sends the effect to the player's character.
    int x, y;
    // Milliseconds before the effect starts to advance and draw. The sound does not wait for it.
    int delay;
};
constexpr int kFirstEffect = 6, kLastEffect = 34, kOnPlayer = 100;
// Rows for ids 6 to 14 in order: id 6 is row 0 and id 14 is row 8. Ids 11 and 14 share a file and
// a sound, but the first plays on the player and the second in the box.
constexpr EffectRow kEffectRows[] = {
    {"正确.eff", 7051, -180, -140, 0},   {"错误.eff", 7052, 180, -140, 0},     {"完美.eff", 7053, -180, -140, 0},
    {"淘汰.eff", 7054, 0, -102, 800},    {"成功.eff", 7055, 0, -102, 0},       {"游戏开始.eff", 7056, kOnPlayer, 0, 0},
    {"本关通过.eff", 7057, -14, -5, 0},  {"圈书.eff", 7058, 26, -104, 0},      {"游戏开始.eff", 7056, 0, -102, 0},
};
const char* const kCountdownFiles[] = {"TFX710_100.eff", "TFX711_100.eff", "TFX712_100.eff", "TFX713_100.eff",
                                       "TFX714_100.eff", "TFX715_100.eff", "TFX716_100.eff", "TFX717_100.eff",
                                       "TFX718_100.eff", "TFX719_100.eff"};

// The id must lie in kFirstEffect to kLastEffect, which PlayQuizScreenEffect checks first. Ids 15
// to 24 repeat one file and ids 25 to 34 take one file per step. For id 27 the step is 2, giving
// the third countdown file and a delay of 7000 ms, so starting a whole set at once plays it a
// second apart.
EffectRow EffectRowOf(int id) {
    if (id < 15) return kEffectRows[id - kFirstEffect];
    const int step = (id - 15) % 10;
    // Two ten-step countdowns: 9000 ms down to 0.
    if (id < 25) return {"TFX702_100.eff", 0, 0, -102, 9000 - step * 1000};
    return {kCountdownFiles[step], 0, 0, -102, 9000 - step * 1000};
}

// Takes milliseconds and drops the fraction: 3725000 gives 3725 s and prints 01:02:05. The hours
// are cut to five digits, so the text needs at most 12 bytes with its terminator.
void HourMinSec(char* out, size_t size, uint64_t ms) {
    const uint64_t s = ms / 1000;
    std::snprintf(out, size, "%.2d:%.2d:%.2d", static_cast<int>(s / 3600 % 100000), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Sends a request as a sub-type byte followed by the value at offset 1. The value takes one byte
// unless asInt is set, which makes it four; the star request uses that form.
void Send(int sub, int value, bool asInt = false) {
    RequestWriter w(kMsgQuiz);
    w.U8(0, sub);
    if (asInt)
        w.I32(1, value);
    else
        w.U8(1, value);
    w.Send();
}

void Box(const std::string& text) {
    if (g_pGameData) g_pGameData->ShowMessageBox(kBoxKind, text.c_str(), 0);
}

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

void OnMessage(const uint8_t* body, int length) {
    if (g_quiz) g_quiz->OnQuizMessage(body, length);
}

int LuaUseAnswerStar(lua_State* L) {
    if (g_quiz) g_quiz->UseAnswerStar(ApiArgInt(L, 1));
    return 0;
}
int LuaSetAnswerOption(lua_State* L) {
    if (g_quiz) g_quiz->SetAnswerOption(ApiArgInt(L, 1));
    return 0;
}
int LuaQuitQuestion(lua_State*) {
    if (g_quiz) g_quiz->QuitQuestion();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"UseAnswerStar", LuaUseAnswerStar},
    {"SetAnswerOption", LuaSetAnswerOption},
    {"QuitQuestion", LuaQuitQuestion},
};

}  // namespace

// Starts with the event wording for a finished quiz. Messages 1 and 2 replace these texts when the
// server tells which kind of contest ended.
QuizEvents::QuizEvents() : endedText_(kEndedEvent), endedPrefix_(kPrefixEvent) {
    g_quiz = this;
    for (int i = 0; i < kStars; ++i) stars_[i].itemId = kStarItems[i];
}

// The effects belong to this object and are freed in either case. If a later object has taken over
// g_quiz, the pointer and the handler are left alone, and the handler is unregistered only while
// it is still this file's own.
QuizEvents::~QuizEvents() {
    for (RunningEffect& e : effects_) DeleteEffect(e.effect);
    if (g_quiz != this) return;
    g_quiz = nullptr;
    if (RegisteredServerMessage(kMsgQuiz) == &OnMessage) RegisterServerMessage(kMsgQuiz, nullptr);
}

QuizEvents* QuizEvents::Instance() { return g_quiz; }

void QuizEvents::Install(FeatureModules& hub) {
    RegisterServerMessage(kMsgQuiz, &OnMessage);
    hub.Claim(MessageGroup::Quiz, *this, Name());
    hub.Claim(WorldGroup::MoveQuiz, *this, Name());
    hub.ClaimItemServices(*this, Name());
    for (int kind : {kOptionRows, kRecordRows1, kRecordRows2}) hub.ClaimListRows(kind, *this, Name());
    for (int kind : {kEffectBox, kScoreBox, kEffectBoxLow}) hub.ClaimFeatureWidget(kind, *this, Name());
}

void QuizEvents::Register(ScriptHost& host) {
    for (int i = 0; i < kStars; ++i) stars_[i].itemId = kStarItems[i];
    BindScriptNames(host, kNames);
}

// Saves the history before the run's state goes, then frees the running effects. The list must be
// cleared after the deletes, or the destructor would free the same effects again.
void QuizEvents::OnRunEnd() {
    SaveQuizHistory();
    for (RunningEffect& e : effects_) DeleteEffect(e.effect);
    effects_.clear();
    numbersSet_ = false;
}

void QuizEvents::ClearCoolDowns() { ItemServices::ClearCoolDowns(); }

// ---- header fields ------------------------------------------------------------------------
int16_t QuizEvents::HeaderI16(int at) const { return MsgBody(header_, kHeaderSize).I16(at); }
uint16_t QuizEvents::HeaderU16(int at) const { return MsgBody(header_, kHeaderSize).U16(at); }
int32_t QuizEvents::HeaderI32(int at) const { return MsgBody(header_, kHeaderSize).I32(at); }

// Ties the header file's sizes to the message layout, so a change on one side stops the build
// instead of shifting the reads.
static_assert(QuizEvents::kHeaderSize == qh::kSize && QuizEvents::kProgressAt == qh::progress &&
              QuizEvents::kProgressSize == qp::kSize && QuizEvents::kQuestionSize == ov_cs::QuizQuestion::question_count &&
              QuizEvents::kOptionSize == ov_cs::QuizOption::kSize && QuizEvents::kMaxOptions == ov_cs::QuizQuestion::options_count &&
              QuizEvents::kRecordSize == ov_cs::QuizRecord1::kSize && QuizEvents::kRecordSize == ov_cs::QuizRecord2::kSize &&
              QuizEvents::kMaxRecords1 == ov_cs::QuizRecordList1::records_count &&
              QuizEvents::kMaxRecords2 == ov_cs::QuizRecordList2::records_count);
// The header's type and stage score, read in the header file.
static_assert(qh::type == 0 && qh::progress + qp::stageScore == 22);
// The two-choice question is a question without its progress block.
static_assert(ov_cs::QuizTwoChoice::count == ov_cs::QuizQuestion::count && ov_cs::QuizTwoChoice::options == ov_cs::QuizQuestion::options &&
              ov_cs::QuizQuestion::progress == ov_cs::QuizTwoChoice::kSize);

// Replaces only the progress block. The type, fee and length stay as the start message gave them,
// which is why later messages can rely on QuizType.
void QuizEvents::CopyProgress(const uint8_t* body, int length, int at) {
    MsgBody(body, length).Copy(at, header_ + kProgressAt, kProgressSize);
}

// Replaces the question and its options. The two-choice question has the same layout up to where
// the progress block would begin, so it passes withProgress as false and the header keeps its
// progress.
void QuizEvents::ReadQuestion(const uint8_t* body, int length, int at, bool withProgress) {
    const MsgBody b(body, length);
    namespace q = ov_cs::QuizQuestion;
    question_ = b.Text(at + q::question, kQuestionSize);
    // A negative count becomes 0 and one that is too large becomes kMaxOptions, which keeps the
    // loop inside the message's option array.
    const int count = std::clamp<int>(b.I8(at + q::count), 0, kMaxOptions);
    options_.clear();
    for (int i = 0; i < count; ++i) options_.push_back(b.Text(at + q::options + i * kOptionSize + ov_cs::QuizOption::text, kOptionSize));
    if (withProgress) CopyProgress(body, length, at + q::progress);
}

// ---- message 1107 -----------------------------------------------------------------------
void QuizEvents::OnQuizMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    switch (b.U8(ov_cs::SvrQuiz::sub)) {
    case 0: {
        active_ = true;
        b.Copy(kData, header_, kHeaderSize);
        const int type = QuizType();
        if (type == 3) competition_ = MsgBody(header_, kHeaderSize).U32(kCompetitionAt);
        // The header holds seconds and the local clock milliseconds. A negative value is raised to
        // 0 first, since it would turn into a huge number once unsigned.
        elapsedMs_ = static_cast<uint64_t>(std::max<int32_t>(0, HeaderI32(kElapsedAt))) * 1000;
        if (type >= 1 && type <= 3) {
            FireGameUiEvent(kUiContest, UiEventArgs::Of("1"));
            FireTimes();
        }
        if (CMainPlayer* me = Me()) me->SetQuizState(1);
        uint32_t account = 0;
        {
            // The lock covers only the read of the account number and is released before the
            // history file is loaded.
            std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
            account = GetLoginAccountInfo().account();
        }
        LoadHistoryFor(account);
        break;
    }
    // The final progress must be copied before ShowWindow, which prints the score or time from the
    // header. ShowWindow tests completed before active_, so the completion text wins although
    // active_ is already false.
    case 1:
        if (QuizType() == 3) endedText_ = kEndedContest;
        ContestEnd();
        active_ = false;
        CopyProgress(body, length, kData + ov_cs::QuizEnd::progress);
        ShowWindow({.openIfClosed = true, .completed = true});
        break;
    // Ends the quiz without completing it. Kinds other than 0, 1 and 2 keep the texts set earlier,
    // and the window is refreshed only if it is already open.
    case 2: {
        active_ = false;
        const int kind = b.U8(kData + ov_cs::QuizStatus::kind);
        if (kind == 0 || kind == 1) {
            endedText_ = kEndedContest;
            endedPrefix_ = kPrefixContest;
        } else if (kind == 2) {
            endedText_ = kEndedEvent;
            endedPrefix_ = kPrefixContest;
            if (windowOpen_) Box(endedText_);
        }
        ContestEnd();
        ShowWindow({});
        break;
    }
    // A new question lifts the locks left by the previous one: the sent answer, the pending star,
    // the two-choice mode and the struck-out options.
    case 3:
        answered_ = starPending_ = twoChoice_ = twoChoiceOffer_ = false;
        std::fill(std::begin(eliminated_), std::end(eliminated_), 0);
        ReadQuestion(body, length, kData, true);
        ShowWindow({.openIfClosed = true, .resync = true});
        break;
    case 5: {
        answered_ = false;
        CopyProgress(body, length, kData + ov_cs::QuizAnswer::progress);
        // Recorded before ShowWindow, which may replace the question with the stage-pass notice,
        // and RecordQuestion skips that notice.
        RecordQuestion(b.U8(kData + ov_cs::QuizAnswer::wrong) == 0);
        ShowWindow({.resync = true, .stagePass = true});
        break;
    }
    case 7: StarResult(body, length); break;
    case 9: ReadRecords(body, length, 1); break;
    // Message 9 stores its rows without telling the UI. This message fires the event with the
    // number of rows held, so the rows should already be there. The second list needs no such
    // pair, as message 14 does both.
    case 10: {
        char value[16];
        std::snprintf(value, sizeof value, "%d", b.I16(kData + ov_cs::QuizCount::value));
        FireGameUiEvent(kUiList1, UiEventArgs::Of(RecordCount(1), value));
        break;
    }
    case 14:
        ReadRecords(body, length, 2);
        FireGameUiEvent(kUiList2, UiEventArgs::Of(RecordCount(2)));
        break;
    case 15: {
        char text[128];
        std::snprintf(text, sizeof text, "你的Starwick开心辞典比赛的当前积分为:%d", b.I32(kData + ov_cs::QuizScore::score));
        Box(text);
        break;
    }
    case 16: OfferTwoChoice(); break;
    case 18:
        ReadQuestion(body, length, kData, false);
        twoChoice_ = true;
        twoChoiceOffer_ = false;
        ShowWindow({});
        break;
    case 20:
        question_ = b.U8(kData + ov_cs::QuizTwoChoiceResult::wrong) ? "选择错误" : "恭喜正确";
        options_.clear();
        ShowWindow({});
        break;
    default: break;
    }
}

void QuizEvents::StarResult(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Lifts the lock that UseAnswerStar set, so another star can be used whatever the result is.
    starPending_ = false;
    namespace f = ov_cs::QuizStarResult;
    CopyProgress(body, length, kData + f::progress);
    if (b.U8(kData + f::flag)) {
        ShowWindow({.resync = true, .stagePass = true});
        RecordQuestion(true);
        return;
    }
    // Only the option places the body holds, and only options shown.
    const int k = std::min<int>({b.U8(kData + f::count), kMaxOptions, std::max(0, length - (kData + f::options))});
    for (int i = 0; i < k; ++i) {
        const int option = b.U8(kData + f::options + i);
        if (option < kMaxOptions && option < OptionCount()) eliminated_[option] = 1;
    }
    ShowWindow({.resync = true});
}

// Rebuilds one of the two lists from scratch, with values already formatted as text for the rows.
// The first list is chosen by 1, and another number means the second.
void QuizEvents::ReadRecords(const uint8_t* body, int length, int list) {
    const MsgBody b(body, length);
    std::vector<Record>& out = list == 1 ? records1_ : records2_;
    out.clear();
    const int countAt = kData + (list == 1 ? ov_cs::QuizRecordList1::count : ov_cs::QuizRecordList2::count);
    const int first = kData + (list == 1 ? ov_cs::QuizRecordList1::records : ov_cs::QuizRecordList2::records);
    const int n = b.Entries(b.I16(countAt), first, kRecordSize, list == 1 ? kMaxRecords1 : kMaxRecords2);
    for (int i = 0; i < n; ++i) {
        const int at = first + i * kRecordSize;
        Record r;
        // The two lists order their fields differently.
        namespace r1 = ov_cs::QuizRecord1;
        namespace r2 = ov_cs::QuizRecord2;
        const MsgBody e = b.From(at);
        const bool one = list == 1;
        r.name = e.Text(one ? r1::name : r2::name, r1::name_count);
        char buf[48];
        // The duration is divided by 1000 here and again inside HourMinSec, so 3725000000 in the
        // message prints as 01:02:05. Negative durations show as zero.
        HourMinSec(buf, sizeof buf, static_cast<uint64_t>(std::max<int64_t>(0, e.I64(one ? r1::duration : r2::duration))) / 1000);
        r.duration = buf;
        std::snprintf(buf, sizeof buf, "%d/%d/%d", e.U16(one ? r1::date1 : r2::date1), e.U16(one ? r1::date2 : r2::date2),
                      e.U16(one ? r1::date3 : r2::date3));
        r.date = buf;
        r.number = one ? e.I16(r1::number) : e.U16(r2::number);
        r.value = e.I32(one ? r1::value : r2::value);
        r.text = e.Text(one ? r1::text : r2::text, r1::text_count);
        out.push_back(std::move(r));
    }
}

// Offers the two-choice round if the player has the fee and a stage score above 0. A fee of 2500
// is printed as 2 and 500. On a refusal twoChoiceOffer_ stays as it was, and ShowWindow still runs
// to show the way to the next stage.
void QuizEvents::OfferTwoChoice() {
    answered_ = false;
    const int32_t fee = HeaderI32(qh::fee);
    const int64_t money = g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0;
    if (money < fee) {
        ShowSysMsg("对不起，您的金钱少于%d银%d铜，无法参加心动二选一活动!", fee / 1000, fee % 1000);
    } else if (StageScore() <= 0) {
        ShowSysMsgText("对不起，您本关得分不为正分，无法参加心动二选一活动!");
    } else {
        twoChoiceOffer_ = true;
        options_ = {"参加心动二选一活动", "放弃参加"};
        std::fill(std::begin(eliminated_), std::end(eliminated_), 0);
    }
    ShowWindow({.twoChoice = true});
}

// Takes down the contest display and the character's quiz state. It leaves active_ and windowOpen_
// alone; the callers clear active_ themselves, and the window stays open to show the result.
void QuizEvents::ContestEnd() {
    FireGameUiEvent(kUiContest, UiEventArgs::Of("0"));
    if (CMainPlayer* me = Me()) me->SetQuizState(0);
}

// ---- the window ----------------------------------------------------------------------------
void QuizEvents::ShowWindow(const Switches& s) {
    const int type = QuizType();
    // With the window closed and no request to open it, the text is left untouched, but the clock
    // and the stars below are still brought up to date.
    if (windowOpen_ || s.openIfClosed) {
        char number[24];
        FormatChineseNumber(number, sizeof number, HeaderI16(kStageAt));
        char title[96];
        std::snprintf(title, sizeof title, "Starwick开心辞典：第%s关", number);
        int closed = 0;
        const int stage = HeaderI16(kStageAt), answeredCount = HeaderI16(kAnsweredAt), questions = HeaderI16(kQuestionsAt);
        // The stage is passed when as many questions are answered as it has, for example 10 of 10.
        // The check for a positive total keeps an empty header, 0 of 0, from counting as passed.
        // Type 3 does not use this notice.
        const bool passed = s.stagePass && questions > 0 && answeredCount >= questions && type != 3;
        if (passed || s.twoChoice) {
            // A standing two-choice offer keeps its two rows, while a passed stage or a refused
            // offer leaves none.
            if (passed || !twoChoiceOffer_) options_.clear();
            question_.clear();
            if (stage >= 0 && stage <= 3) {
                question_ = std::string(kStagePass) + kExaminers[stage];
                closed = 1;
            }
        }
        char text[160];
        if (s.completed) {
            if (type == 3) {
                std::snprintf(text, sizeof text, "%s\n\n你本次挑战的得分为: %d", kCompleted, HeaderI32(kTotalScoreAt));
                question_ = text;
                options_.clear();
                PlayQuizScreenEffect(10);
            } else {
                char time[32];
                HourMinSec(time, sizeof time, static_cast<uint64_t>(std::max<int32_t>(0, HeaderI32(kElapsedAt))) * 1000);
                std::snprintf(text, sizeof text, "%s\n\n你本次挑战的总用时为: %s", kCompleted, time);
                question_ = text;
                options_ = {kHistoryOption};
            }
            std::fill(std::begin(eliminated_), std::end(eliminated_), 0);
            closed = 1;
        } else if (!active_) {
            options_.clear();
            if (type == 3) {
                if (!twoChoice_) std::snprintf(text, sizeof text, "%s%d", endedPrefix_.c_str(), HeaderI32(kTotalScoreAt));
                else std::snprintf(text, sizeof text, "%s", endedPrefix_.c_str());
            } else {
                char time[32];
                HourMinSec(time, sizeof time, static_cast<uint64_t>(std::max<int32_t>(0, HeaderI32(kElapsedAt))) * 1000);
                std::snprintf(text, sizeof text, "%s%s", endedPrefix_.c_str(), time);
            }
            question_ = text;
            closed = 1;
        }
        // Taken before windowOpen_ is set below, because the sound, the character's action and the
        // competition number belong to the opening alone.
        const bool opening = !windowOpen_;
        if (type == 1 || type == 2) {
            if (opening) {
                // The stage time is counted from this mark, so the window's opening is where it
                // starts.
                stageMarkMs_ = elapsedMs_;
                if (CMainPlayer* me = Me()) me->ChangeAction(kActionQuiz, true);
                WorldPlaySound(7060, 1, 1.0f);
                windowOpen_ = true;
                answered_ = starPending_ = false;
            }
            FireGameUiEvent(kUiWindow, UiEventArgs::Of(title, question_, OptionCount(), closed, HeaderU16(kDisplay1At),
                                                   HeaderU16(kDisplay1At) + HeaderU16(kDisplay2At)));
        } else if (type == 3) {
            // The give-up row is added on the client and is not part of the message. The
            // comparison with the last row stops repeated calls for the same question from adding
            // it twice, and lists with fewer than two options, such as notices, do not get it.
            if (OptionCount() >= 2 && !twoChoice_ && !twoChoiceOffer_ && options_.back() != kGiveUp)
                options_.push_back(kGiveUp);
            if (opening) {
                if (CMainPlayer* me = Me()) me->ChangeAction(kActionQuiz, true);
                windowOpen_ = true;
                answered_ = starPending_ = false;
            }
            FireGameUiEvent(kUiScored, UiEventArgs::Of(title, question_, OptionCount(), closed, HeaderU16(kDisplay1At), HeaderU16(kDisplay2At),
                                                   HeaderU16(kDisplay3At), opening ? competition_ : 0u, HeaderI32(kTotalScoreAt)));
        }
    }
    // The server's elapsed time replaces the local clock, which has drifted with the frames since
    // the last message.
    if (s.resync) elapsedMs_ = static_cast<uint64_t>(std::max<int32_t>(0, HeaderI32(kElapsedAt))) * 1000;
    RefreshStars();
}

// Copies the star counts from the header and rebuilds the star container from them. Slots beyond
// the header's count become empty, and a slot is cleared before it is filled so that old items do
// not remain. Without a container the counts are still updated.
void QuizEvents::RefreshStars() {
    const MsgBody h(header_, kHeaderSize);
    namespace u = ov_cs::QuizStarUse;
    const int n = std::min<int>(h.U16(kStarCountAt), kMaxStars);
    for (int i = 0; i < kStars; ++i) {
        stars_[i].count = i < n ? h.U16(kStarsAt + i * u::kSize + u::count) : 0;
        stars_[i].used = i < n ? h.I8(kStarsAt + i * u::kSize + u::used) : 0;
    }
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kStarContainer) : nullptr;
    if (!c) return;
    for (int i = 0; i < kStars; ++i) {
        c->RemoveAt(i);
        if (stars_[i].itemId > 0 && stars_[i].count > 0) c->AddItem(i, stars_[i].itemId, 1, stars_[i].count, 0, 0);
    }
}

void QuizEvents::FireTimes() {
    // A resync can set the clock below the mark. With a mark of 65000 and a clock of 60000 the
    // unsigned difference would wrap, so the mark moves down to 60000 and the stage time shows
    // 00:00:00.
    stageMarkMs_ = std::min(stageMarkMs_, elapsedMs_);
    char stage[32], contest[32];
    HourMinSec(stage, sizeof stage, elapsedMs_ - stageMarkMs_);
    HourMinSec(contest, sizeof contest, elapsedMs_);
    FireGameUiEvent(kUiClock, UiEventArgs::Of(stage, contest));
}

// Adds the question with its options to the history of the current type, coloured by whether the
// answer was right. Notices that ShowWindow has put in place of a question are skipped.
void QuizEvents::RecordQuestion(bool right) {
    for (const char* skip : {kStagePass, kCompleted, kContestEnded, kEventEnded})
        if (StartsWith(question_, skip)) return;
    std::string text = right ? "\n/C16" : "\n/C00";
    text += question_ + "\n";
    for (const std::string& o : options_) text += "  " + o + "\n";
    text += "\n";
    const int type = QuizType();
    auto it = std::find_if(history_.begin(), history_.end(), [type](const QuizHistoryEntry& e) { return e.type == type; });
    if (it == history_.end()) {
        history_.push_back({type, {}});
        it = history_.end() - 1;
        // A new type entry takes space of its own in the file, so the total is counted afresh
        // here. After that, adding the size of each text is enough.
        historyBytes_ = QuizHistoryFileBytes(history_);
    }
    // Must come before the text is moved into the history, which leaves it without its content.
    historyBytes_ += QuizHistoryTextBytes(text);
    it->texts.push_back(std::move(text));
    // An answer message is 47 bytes and records the question again: the
    // history stays within what the next start reads back.
    FitQuizHistory(history_, type, historyBytes_);
}

// ---- the player's choices -------------------------------------------------------------------
void QuizEvents::EndedBox() const { Box(endedText_); }

void QuizEvents::UseAnswerStar(int star) {
    // Ignores a star that is used up, already used or still waiting for its result. starPending_
    // is set after sending, so a second click before the reply sends nothing.
    if (twoChoice_ || star < 0 || star >= kStars || stars_[star].count <= 0 || stars_[star].used || starPending_) return;
    if (!active_) {
        EndedBox();
        return;
    }
    WorldPlaySound(7050, 1, 1.0f);
    Send(6, star, true);
    starPending_ = true;
}

// One list of rows serves several modes, and the order of the tests decides what a click means:
// two-choice first, then the history row, then giving up, then a normal answer.
void QuizEvents::SetAnswerOption(int i) {
    const int count = OptionCount();
    if (twoChoice_ || twoChoiceOffer_) {
        if (i < 0 || i >= count) return;
        if (twoChoice_) {
            // In the two-choice question itself the index goes to the server. In the offer before
            // it, row 0 accepts and row 1 closes the window.
            Send(19, i);
        } else if (i == 1) {
            CloseQuizWindow();
        } else if (i == 0) {
            Send(17, 0);
        }
        return;
    }
    // Tested before active_, because this row appears when the quiz is completed and no longer
    // active.
    if (count == 1 && i == 0 && options_[0] == kHistoryOption) {
        ShowHistory();
        return;
    }
    // Handled before the general checks, as the added row can have the index kMaxOptions, for
    // which there is no eliminated_ place.
    if (QuizType() == 3 && count > 0 && i == count - 1 && options_.back() == kGiveUp) {
        if (!active_) {
            EndedBox();
            return;
        }
        WorldPlaySound(7059, 1, 1.0f);
        Send(13, 0);
        answered_ = true;
        return;
    }
    if (i < 0 || i >= count || i >= kMaxOptions || eliminated_[i] || answered_) return;
    if (!active_) {
        EndedBox();
        return;
    }
    Send(4, i);
    // Blocks a second answer to the same question until a server message clears it.
    answered_ = true;
}

// Fires an event with 0 first, then one with 1 for each stored text of the current type. If that
// type has no entry, a message box says so.
void QuizEvents::ShowHistory() {
    FireGameUiEvent(kUiHistory, UiEventArgs::Of("", 0));
    const int type = QuizType();
    for (const QuizHistoryEntry& e : history_) {
        if (e.type != type) continue;
        for (const std::string& t : e.texts) FireGameUiEvent(kUiHistory, UiEventArgs::Of(t, 1));
        return;
    }
    Box("无答题历史记录可以查询！");
}

void QuizEvents::CloseQuizWindow() {
    windowOpen_ = false;
    if (CMainPlayer* me = Me()) me->ChangeAction(0, true);
    if (QuizType() == 3) Send(11, 0);
    FireGameUiEvent(kUiClosed, UiEventArgs());
}

// The header must be zeroed before RefreshStars runs, since the zero star count is what empties
// the star container.
void QuizEvents::ResetQuiz() {
    active_ = windowOpen_ = answered_ = starPending_ = twoChoice_ = twoChoiceOffer_ = false;
    std::memset(header_, 0, sizeof header_);
    std::fill(std::begin(eliminated_), std::end(eliminated_), 0);
    FireGameUiEvent(kUiContest, UiEventArgs::Of("0"));
    RefreshStars();
}

bool QuizEvents::IsQuizStarItem(int id) {
    // The unused slots hold 0, so without this test an id of 0 would match them.
    if (id == 0) return false;
    for (int star : kStarItems)
        if (star == id) return true;
    return false;
}

// Restricts only the star slots while the window is open. Other containers, other slots and a
// closed window get true, so ordinary item moves are not held back.
bool QuizEvents::CanUseQuizStar(int container, int slot) const {
    if (!windowOpen_ || container != kStarContainer || slot < 0 || slot >= kStars) return true;
    return stars_[slot].count > 0 && !stars_[slot].used;
}

bool QuizEvents::AllowsMove(MoveCheck, int container, int slot, const CItem&) { return CanUseQuizStar(container, slot); }

// ---- the frame -------------------------------------------------------------------------------
void QuizEvents::UpdateQuiz(uint32_t ms) {
    if (active_) {
        // With 16 ms frames the sum is 1008 after 63 of them, and the next call updates the clock
        // display. The rest is dropped without harm, since the time shown comes from elapsedMs_
        // and not from this counter.
        if (secondAcc_ > 998) {
            FireTimes();
            secondAcc_ = 0;
        }
        secondAcc_ += ms;
    }
    // An effect first counts down its delay and starts to advance on the frame after it reaches 0.
    // Finished effects, and those without an object, are removed here, and erase supplies the next
    // position.
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (it->delay > 0) {
            it->delay = std::max(0, it->delay - static_cast<int>(ms));
            ++it;
            continue;
        }
        if (it->effect) it->effect->Advance(static_cast<int>(ms));
        if (!it->effect || it->effect->IsFinished()) {
            DeleteEffect(it->effect);
            it = effects_.erase(it);
        } else {
            ++it;
        }
    }
    if (active_) elapsedMs_ += ms;
    // The warning appears when the remaining time passes from above 300 seconds to 300 or less.
    // With a length of 1800 that is at 1500 s elapsed. A quiz first seen with less time left stays
    // silent, and a resync back above 300 arms the warning again.
    const int64_t remaining = int64_t{HeaderI32(qh::length)} - static_cast<int64_t>(elapsedMs_ / 1000);
    const int32_t now = static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX));
    if (now >= 0 && now <= 300 && remainingS_ > 300) ShowSysMsgText("本轮比赛还剩最后5分钟！");
    remainingS_ = now;
}

void QuizEvents::PlayQuizScreenEffect(int id) {
    if (id < kFirstEffect || id > kLastEffect) return;
    const EffectRow row = EffectRowOf(id);
    if (row.x == kOnPlayer) {
        CMainPlayer* me = Me();
        EffectMgr* fx = EffectMgr::Instance();
        if (me && fx)
            if (EffectObject* e = fx->CreateEffectObject(row.file, me->X(), me->Y(), 0, -1.0f, 0)) me->AttachEffect(e, 0, 0, true);
        if (row.sound) WorldPlaySound(row.sound, 1, 1.0f);
        return;
    }
    // The picture is queued only while a quiz is active or its window is open, but the sound plays
    // in either case. The list owns the new effect until UpdateQuiz, OnRunEnd or the destructor
    // deletes it.
    if (active_ || windowOpen_) effects_.push_back({row.x, row.y, row.delay, NewEffect(row.file, false)});
    if (row.sound) WorldPlaySound(row.sound, 1, 1.0f);
}

void QuizEvents::DrawQuizBox(int kind, const Rect& rect) {
    if (kind == kEffectBox || kind == kEffectBoxLow) {
        const int down = kind == kEffectBoxLow ? 50 : 0;
        for (RunningEffect& e : effects_) {
            if (e.delay > 0 || !e.effect) continue;
            const int n = e.effect->GetLayerCount();
            // The position is passed negated: a box at x 500 with an offset of -180 gives -320.
            // The low box moves the same effects 50 down.
            for (int l = 0; l < n; ++l) e.effect->DrawLayer(-(rect.x + e.x), -(rect.y + e.y + down), l, false);
        }
        return;
    }
    if (kind != kScoreBox) return;
    EffectMgr* fx = EffectMgr::Instance();
    if (!fx) return;
    static const int kWidths[12] = {34, 18, 30, 26, 34, 27, 26, 28, 28, 28, 18, 18};
    constexpr int kSpacing = -3;
    fx->SetNumberSprites("res/uires/wisdomcompete/numlabel.gsa", "res/uires/wisdomcompete/signlabel.gsa", kWidths);
    const int32_t score = StageScore();
    int w = 0, h = 0;
    // Measures with the same spacing as the drawing, so the centring holds: a number 120 wide in a
    // box of 200 starts 40 from its left edge. Scores below 0 are red, others green.
    fx->MeasureNumber(score, w, h, kSpacing);
    const int x = rect.x + (rect.w - w) / 2, y = rect.y + (rect.h - h) / 2;
    fx->DrawNumber(score, x, y, score < 0 ? 0xFFFF0000u : 0xFF00FF00u, kSpacing);
}

void QuizEvents::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) { DrawQuizBox(kind, rect); }

// ---- rows ---------------------------------------------------------------------------------------
bool QuizEvents::GetQuizOption(int i, bool& eliminated, std::string& text) const {
    if (i < 0 || i >= OptionCount()) return false;
    // The give-up row can lie beyond the eliminated_ places, so the index is checked before the
    // read.
    eliminated = i < kMaxOptions && eliminated_[i] != 0;
    text = options_[static_cast<size_t>(i)];
    return true;
}

const QuizEvents::Record* QuizEvents::GetQuizRecord(int list, int i) const {
    const std::vector<Record>& r = list == 1 ? records1_ : records2_;
    return i >= 0 && i < static_cast<int>(r.size()) ? &r[static_cast<size_t>(i)] : nullptr;
}

bool QuizEvents::GetListRow(int kind, int index, ListRow& row) {
    if (kind == kOptionRows) {
        bool eliminated = false;
        std::string text;
        if (!GetQuizOption(index, eliminated, text)) return false;
        row.SetText(0, text.c_str());
        row.flags = eliminated ? 1u : 0u;
        row.colour = eliminated ? 0xFF808080u : 0xFFFFFFFFu;
        return true;
    }
    const Record* r = GetQuizRecord(kind == kRecordRows1 ? 1 : 2, index);
    // GetQuizRecord takes kinds other than the first as the second list, so the kind is checked
    // here before the row is used.
    if (!r || (kind != kRecordRows1 && kind != kRecordRows2)) return false;
    row.SetText(0, r->name.c_str());
    row.SetText(1, r->duration.c_str());
    row.SetText(2, r->date.c_str());
    row.SetText(3, r->text.c_str());
    row.number[0] = r->number;
    row.number[1] = r->value;
    return true;
}

// ---- history -----------------------------------------------------------------------------------
void QuizEvents::LoadHistoryFor(uint32_t account) {
    // A restart with the same account keeps the history in memory, including questions recorded
    // since it was loaded. Another account's entries are cleared before its own are read.
    if (historyLoaded_ && historyAccount_ == account) return;
    if (historyLoaded_) history_.clear();
    LoadQuizHistoryFile(historyPath_, QuizAccountKey(account), history_);
    historyLoaded_ = true;
    historyAccount_ = account;
    historyBytes_ = QuizHistoryFileBytes(history_);
    // Brings the loaded history within the size limit, using the byte total just computed, before
    // new questions add to it.
    FitQuizHistory(history_, 1, historyBytes_);
}

void QuizEvents::SaveQuizHistory() {
    // Nothing is written before a history was loaded or while it is empty, so an existing file is
    // then left as it is.
    if (!historyLoaded_ || history_.empty()) return;
    SaveQuizHistoryFile(historyPath_, QuizAccountKey(historyAccount_), history_);
}
