// The instanced events on a game data over the demo folder: the quiz window
// and its history file, the pworld lines and revive, the Shanhe results,
// the mountain teams and the screen effects by number, from hostile bodies
// to the request bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/log.h"
#include "features/base/feature_modules.h"
#include "features/events/mt_teams.h"
#include "features/events/pworld.h"
#include "features/events/quiz.h"
#include "features/events/quiz_history.h"
#include "features/events/screen_effects.h"
#include "features/events/shanhe.h"
#include "gameapi/ui_event_fire.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "platform/safe_file.h"
#include "tests/features/feature_msg_fixture.h"
#include "ui/widget/ui_event_args.h"
#include "world/actor/player_team.h"
#include "world/effect/effect_mgr.h"
#include "world/item/item_container.h"

namespace events_test {

using worldmsg::Body;

using featuretest::Sent;

// Five event modules on one hub, so a call to the hub, such as a timer or a chosen character,
// takes the same road as in the client. Messages are built as raw bodies and handed to the
// handlers; results are read from the module's state, the requests in `sent` and the interface
// events.
class Events : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        InstallModules({&quiz, &pworld, &shanhe, &mt, &effects}, false);
        // Keeps the history file in the test's own folder, where the flood test reads it back.
        quiz.SetHistoryPath((dir_.path() / "History.txt").string());
    }
    // Message 1107: a contest header of type, stage, questions and stars.
    static Body Start(int type, int stage = 1, int answered = 0, int questions = 5, int stars = 0) {
        // The contest's progress block starts at byte 3 here and at byte 770 in a question, with
        // the same layout: star count at 28, then entries of three bytes from 30. Up to five stars
        // fit before the contest time at byte 48; a sixth would be overwritten by it.
        Body b(60);
        b.U8(0, 0).U16(1, type).U16(3, stage).U16(5, answered).U16(7, questions).U16(31, stars);
        for (int i = 0; i < stars; ++i) b.U16(33 + i * 3, 2);
        b.I32(48, 3600);  // an hour's contest
        return b;
    }
    // A question whose progress block keeps `stars` stars of two each.
    static Body Question(const std::string& text, std::vector<std::string> options, int stars = 0) {
        // The options start at 258 and take 64 bytes each, so eight fit before the progress block
        // at 770. The block's 45 bytes, 30 and five star entries of 3, end the body at 815.
        Body b(815);
        b.U8(0, 3).Text(1, text).U8(257, static_cast<int>(options.size())).U16(770 + 28, stars);
        for (int i = 0; i < stars; ++i) b.U16(770 + 30 + i * 3, 2);
        for (size_t i = 0; i < options.size(); ++i) b.Text(258 + 64 * static_cast<int>(i), options[i]);
        return b;
    }
    // Calls the handler directly with pointer and length, so a test can pass a body shorter than
    // its counts claim.
    void Quiz(const Body& b) { quiz.OnQuizMessage(b.data(), b.size()); }

    QuizEvents quiz;
    PWorldMgr pworld;
    ShanheBattle shanhe;
    MtTeams mt;
    ScreenEffects effects;
};

// ---- the quiz --------------------------------------------------------------------------

TEST_F(Events, AnswersLeaveOncePerQuestionWithTheirSubByte) {
    Quiz(Start(1));
    Quiz(Question("一加一", {"一", "二", "三"}));
    EXPECT_EQ(LastUi(122).substr(0, 1), "'");
    quiz.SetAnswerOption(1);
    quiz.SetAnswerOption(2);  // one answer a question
    // Sub-code 4 carries the index of the option. It is still 1, so the second choice neither
    // replaced nor followed the first.
    EXPECT_EQ(Last(1107, 2), (std::vector<int>{4, 1}));
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.id == 1107; }), 1);
    quiz.SetAnswerOption(9);  // out of range: nothing
    EXPECT_EQ(sent.size(), 1u);
}

// The star items show the header's counts however often the header comes,
// and a star the header no longer holds leaves its slot.
// A character chosen on the character page starts without the question the
// last one was asked.
TEST_F(Events, AChosenCharacterStartsWithoutTheLastOnesQuestion) {
    Quiz(Start(1));
    Quiz(Question("一加一", {"一", "二", "三"}));
    // The flag is set by hand because the quiz counts as active only while question time is on;
    // without it the check after the change would prove nothing.
    quiz.SetQuestionActive(true);
    // Goes through the hub, which passes the change of character on to its modules; the quiz then
    // drops its own state.
    hub.OnCharacterChosen();
    EXPECT_FALSE(quiz.IsQuizActive());
    EXPECT_EQ(LastUi(127), "'0'");  // the contest panel closes
}

// Star counts from a message replace what the container holds. Three questions with the same three
// stars must leave 2 in each slot, not 4 and then 6. The last message has one star, so slots 1 and
// 2 have to become empty.
TEST_F(Events, TheStarItemsShowTheCountsOfTheLastHeader) {
    const CItemContainer& stars = C(QuizEvents::kStarContainer);
    Quiz(Start(1, 1, 0, 5, 3));
    for (int round = 0; round < 3; ++round) {
        Quiz(Question("q", {"a", "b"}, 3));
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(stars.GetAt(i), nullptr) << round << "/" << i;
            EXPECT_EQ(stars.GetAt(i)->count, 2) << round << "/" << i;
        }
    }
    Quiz(Question("q", {"a", "b"}, 1));
    EXPECT_NE(stars.GetAt(0), nullptr);
    EXPECT_EQ(stars.GetAt(1), nullptr);
    EXPECT_EQ(stars.GetAt(2), nullptr);
}

// Using a star sends sub-code 6, and until the result with sub-code 7 arrives no second star is
// sent. The result lists the wrong options by index, and only indexes below the option count may
// be marked.
TEST_F(Events, StarResultsMarkOnlyTheOptionsShown) {
    Quiz(Start(1, 1, 0, 5, 3));
    Quiz(Question("q", {"a", "b", "c", "d"}, 3));
    EXPECT_EQ(quiz.StarAt(0).count, 2);
    quiz.UseAnswerStar(0);
    EXPECT_EQ(Last(1107, 5), (std::vector<int>{6, 0, 0, 0, 0}));
    quiz.UseAnswerStar(1);  // a star is pending: refused
    EXPECT_EQ(sent.size(), 1u);
    // Options 1, 8 and 200: only 1 is an option.
    Body star(57);
    // Byte 3 is the number of options listed and the indexes follow from byte 4. Of 1, 8 and 200
    // only 1 is below the four options shown.
    star.U8(0, 7).U8(2, 0).U8(3, 3).U8(4, 1).U8(5, 8).U8(6, 200);
    Quiz(star);
    bool gone = false;
    std::string text;
    ASSERT_TRUE(quiz.GetQuizOption(1, gone, text));
    EXPECT_TRUE(gone);
    // The two indexes outside the question must not spill over onto the other options.
    for (int i : {0, 2, 3}) {
        ASSERT_TRUE(quiz.GetQuizOption(i, gone, text));
        EXPECT_FALSE(gone) << i;
    }
    // A count beyond the body reads only the bytes there.
    Body cut(5);
    // The count says 8, but a body of five bytes has room for one index, at byte 4. Option 3 is
    // marked and the reading stops.
    cut.U8(0, 7).U8(3, 8).U8(4, 3);
    Quiz(cut);
    ASSERT_TRUE(quiz.GetQuizOption(3, gone, text));
    EXPECT_TRUE(gone);
    quiz.SetAnswerOption(1);  // eliminated
    // The last request is still the star's, so the choice of an eliminated option sent nothing.
    EXPECT_EQ(Last(1107, 1), (std::vector<int>{6}));
}

// Contest type 3 adds an entry of its own after the message's options. It shares the option index
// with the others, but choosing it sends sub-code 13 instead of the answer's 4.
TEST_F(Events, TheCompetitionAddsAGiveUpOptionThatSendsSub13) {
    Quiz(Start(3));
    Quiz(Question("q", {"a", "b", "c", "d"}));
    // Four options from the message and the one added by the quiz; the added one is therefore at
    // index 4.
    ASSERT_EQ(quiz.OptionCount(), 5);
    bool gone = false;
    std::string text;
    quiz.GetQuizOption(4, gone, text);
    EXPECT_EQ(text, "放弃此题");
    quiz.SetAnswerOption(4);
    EXPECT_EQ(Last(1107, 2), (std::vector<int>{13, 0}));
    quiz.CloseQuizWindow();
    // Closing the window is reported to the server as well, with its own sub-code 11.
    EXPECT_EQ(Last(1107, 2), (std::vector<int>{11, 0}));
    EXPECT_EQ(Ui(145).size(), 1u);
}

// The bonus round runs in steps: 16 offers it, 17 accepts, 18 brings its question, 19 answers and
// 20 tells the result. SetAnswerOption serves both the offer and the question, so the sub-code
// sent depends on the step the quiz is in.
TEST_F(Events, TheTwoChoiceOfferAndQuestionSendSubs17And19) {
    Quiz(Start(1));
    Body start = Start(1);
    start.I32(23, 50).I32(56, 2500);  // stage score 50, fee 2500
    Quiz(start);
    // 1000 is below the fee of 2500, so the offer is dropped and a line tells the player the fee.
    // The line splits it at 1000 a silver: 2500 is 2 silver and 500 copper.
    g_pItemMgr->SetMoney(1000, 0, -1);
    Quiz(Body(1).U8(0, 16));
    EXPECT_FALSE(quiz.TwoChoiceOffer());
    EXPECT_TRUE(events.HasLine("对不起，您的金钱少于2银500铜，无法参加心动二选一活动!")) << events.lines.size();
    // With enough money the same message opens the offer, so the refusal before left nothing
    // behind that blocks it.
    g_pItemMgr->SetMoney(100000, 0, -1);
    Quiz(Body(1).U8(0, 16));
    ASSERT_TRUE(quiz.TwoChoiceOffer());
    quiz.SetAnswerOption(0);
    EXPECT_EQ(Last(1107, 2), (std::vector<int>{17, 0}));
    Body two(770);
    // Same layout as a question: count at 257, texts at 258 and 258 + 64 = 322. The body ends at
    // 770, without a progress block.
    two.U8(0, 18).Text(1, "二选一").U8(257, 2).Text(258, "甲").Text(322, "乙");
    Quiz(two);
    quiz.SetAnswerOption(1);
    EXPECT_EQ(Last(1107, 2), (std::vector<int>{19, 1}));
    // Byte 1 carries the result; with 1 the question text is replaced by the one for a wrong
    // choice.
    Quiz(Body(2).U8(0, 20).U8(1, 1));
    EXPECT_EQ(quiz.QuestionText(), "选择错误");
}

// Sub-code 2 ends the contest while the question is still on screen. A choice made after that must
// send nothing and close the panel.
TEST_F(Events, ChoicesAfterTheEndShowTheEndedText) {
    Quiz(Start(3));
    Quiz(Question("q", {"a", "b"}));
    Quiz(Body(4).U8(0, 2).U8(3, 0));
    EXPECT_EQ(quiz.EndedText(), "本次比赛已结束，你无法选择。");
    // Drops the events fired so far, so the closing event checked below can only come from the
    // late choice.
    events.dispatched.clear();
    quiz.SetAnswerOption(0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(LastUi(127), "'0'");
}

// A list's count from the server has two limits, the fixed capacity and the records the body
// really holds, and the smaller one wins. The first list claims 255 and ends at 30; the second
// claims 200 in a body with room for two.
TEST_F(Events, RecordListsAreClampedToTheirCapacityAndTheBody) {
    Body list(2600);
    list.U8(0, 9).U16(3, 255);
    // The records start at byte 5, with the name 2 bytes and the value 46 bytes into a record.
    list.Text(5 + 2, "甲").I32(5 + 46, 77);
    Quiz(list);
    EXPECT_EQ(quiz.RecordCount(1), 30);
    EXPECT_EQ(quiz.GetQuizRecord(1, 0)->name, "甲");
    EXPECT_EQ(quiz.GetQuizRecord(1, 0)->value, 77);
    // Three bytes of header and two records of 84 bytes.
    Body short2(3 + 84 * 2);
    short2.U8(0, 14).U16(1, 200);
    Quiz(short2);
    EXPECT_EQ(quiz.RecordCount(2), 2);
    EXPECT_EQ(LastUi(144), "2");
}

// The warning belongs to the moment the time left passes 300 seconds. Four updates of a second
// take it from 302 to 298, so the updates after the crossing must not repeat the line.
TEST_F(Events, TheFiveMinutesLineIsShownOnce) {
    Body start = Start(1);
    // The message gives the time used, not the time left: 3600 - 302 = 3298 seconds of the hour
    // are gone.
    start.I32(13, 3600 - 302);  // 302 s left
    Quiz(start);
    quiz.UpdateQuiz(1000);
    quiz.UpdateQuiz(1000);
    quiz.UpdateQuiz(1000);
    quiz.UpdateQuiz(1000);
    int n = 0;
    for (const auto& l : events.lines) n += l.text == "本轮比赛还剩最后5分钟！";
    EXPECT_EQ(n, 1);
}

// ---- the history file ------------------------------------------------------------------------

TEST(QuizHistory, HostileTextsReadBackEqualAndNeverRun) {
    // The key's alphabet has sixteen signs, the ten digits and K to P, and the key is always
    // compared as text. It marks whose history a file holds.
    const std::string key = QuizAccountKey(1234);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of("0123456789KLMNOP"), std::string::npos);
    // Each text would break a writer that does not escape: the end of a long bracket and a
    // comment, quotes and backslashes, a line break, a call, a two-byte character whose second
    // byte is a backslash, and an empty text.
    const std::vector<std::string> texts = {"]] sentinel = 1 --[[", "\"quoted\" \\back\\", "line\r\nnext",
                                            "os.exit() print('x')", "\x81\x5C trail", ""};
    const std::string file = FormatQuizHistory(key, {{1, texts}, {2, {"second"}}});
    // The beginning is compared byte for byte, line ends of CR LF included.
    EXPECT_EQ(file.rfind("history=\r\n{\r\nUSERID=\"", 0), 0u);
    std::vector<std::string> back;
    ASSERT_TRUE(ParseQuizHistory(file.data(), file.size(), key, back));
    EXPECT_EQ(back, texts);
    // Another account's file is not read; a script that calls or loops is refused.
    EXPECT_FALSE(ParseQuizHistory(file.data(), file.size(), QuizAccountKey(99), back));
    // The key matches here, so the refusal comes from the call inside the table and not from the
    // account check.
    const std::string evil = "sentinel = 1 history = {USERID=\"" + key + "\", QUIZ1 = {print('x')}}";
    EXPECT_FALSE(ParseQuizHistory(evil.data(), evil.size(), key, back));
    const std::string loop = "while true do end";
    EXPECT_FALSE(ParseQuizHistory(loop.data(), loop.size(), key, back));
    // An entry that is not a string is passed over, not an error: 1 and the inner table go, "a"
    // and "b" stay in order.
    const std::string numbers = "history = {USERID=\"" + key + "\", QUIZ1 = {1, \"a\", {}, \"b\"}}";
    ASSERT_TRUE(ParseQuizHistory(numbers.data(), numbers.size(), key, back));
    EXPECT_EQ(back, (std::vector<std::string>{"a", "b"}));
}

// Two properties of the file: loading brings back the texts of type 1 alone though both types were
// written, and a save that fails midway leaves the earlier file as it was.
TEST(QuizHistory, OnlyQuiz1IsLoadedAndAFailedSaveKeepsTheOldFile) {
    yxtest::TempDir dir;
    const std::string path = (dir.path() / "History.txt").string();
    const std::string key = QuizAccountKey(5);
    ASSERT_TRUE(SaveQuizHistoryFile(path, key, {{1, {"one"}}, {2, {"two"}}}));
    std::vector<QuizHistoryEntry> entries;
    ASSERT_TRUE(LoadQuizHistoryFile(path, key, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, 1);
    EXPECT_EQ(entries[0].texts, std::vector<std::string>{"one"});
    const std::string before = yxtest::ReadFile(path);
    // The fault setting is static and hits every later save in the process, so it is switched off
    // again right after the one save that should fail.
    platform::SafeFileWriter::SetFaultsForTests(10, false);
    EXPECT_FALSE(SaveQuizHistoryFile(path, key, {{1, {"new"}}}));
    platform::SafeFileWriter::SetFaultsForTests(-1, false);
    // Compares the whole content, so a file cut short or partly rewritten would be noticed too.
    EXPECT_EQ(yxtest::ReadFile(path), before);
}

// Texts keep their NUL bytes through a save and a load, and the sizes the
// history keeps are the file's.
TEST(QuizHistory, TextsWithNulBytesReadBackWhole) {
    const std::string key = QuizAccountKey(7);
    // The lengths are given because a literal alone would end at its first NUL. The literal before
    // "123" is split, since \0 followed by 12 in one literal would be read as the octal escape
    // \012.
    const std::vector<std::string> texts = {std::string("a\0b", 3), std::string("\0", 1), std::string("\0" "123\0", 5),
                                            std::string("\xB0\0\x41", 3), "plain"};
    const std::vector<QuizHistoryEntry> entries = {{1, texts}, {3, {std::string("x\0y", 3)}}};
    const std::string file = FormatQuizHistory(key, entries);
    std::vector<std::string> back;
    ASSERT_TRUE(ParseQuizHistory(file.data(), file.size(), key, back));
    EXPECT_EQ(back, texts);
    // The size is worked out from the entries without building the file. It needs no key, as keys
    // have one fixed length, and it must match exactly because the size limit is checked against
    // it.
    EXPECT_EQ(QuizHistoryFileBytes(entries), file.size());
}

// A history past what the reader takes loses its oldest texts, never the
// whole file: the limit of bytes and the limit of texts a quiz type.
TEST(QuizHistory, TheOldestTextsGoToKeepTheFileReadable) {
    yxtest::TempDir dir;
    ASSERT_TRUE(ClientLog::Open((dir.path() / "client.log").string()));
    std::vector<QuizHistoryEntry> entries = {{2, {"other"}}, {1, {}}};
    // One text more than the limit, each one its own number, so the first and last that remain
    // show which were dropped.
    for (size_t i = 0; i < kQuizHistoryMaxTexts + 1; ++i) entries[1].texts.push_back(std::to_string(i));
    size_t bytes = QuizHistoryFileBytes(entries);
    const size_t dropped = FitQuizHistory(entries, 1, bytes);
    // The excess goes and an eighth of the limit with it, so the next texts do not each cause
    // another drop. With a limit of 100000 that is 12500 + 1 = 12501, which leaves 87500 of
    // 100001.
    EXPECT_EQ(dropped, kQuizHistoryMaxTexts / 8 + 1);
    ASSERT_EQ(entries[1].texts.size(), kQuizHistoryMaxTexts - kQuizHistoryMaxTexts / 8);
    EXPECT_EQ(entries[1].texts.front(), std::to_string(dropped));
    EXPECT_EQ(entries[1].texts.back(), std::to_string(kQuizHistoryMaxTexts));
    // Only the list that is too long is cut; the texts of the other type stay.
    EXPECT_EQ(entries[0].texts, std::vector<std::string>{"other"});
    // The byte count passed in is brought up to date by the call, and has to equal a fresh count.
    EXPECT_EQ(bytes, QuizHistoryFileBytes(entries));
    EXPECT_EQ(FitQuizHistory(entries, 1, bytes), 0u) << "within the limits: nothing goes";
    // Closed before it is read, so that all lines are in the file.
    ClientLog::Close();
    EXPECT_NE(yxtest::ReadFile(dir.path() / "client.log").find("QuizHistory: the 12501 oldest questions dropped"),
              std::string::npos);
}

// Answer messages of 47 bytes record the question again each time: 9,000 of
// a full-size question pass 4 MB. The history keeps its newest questions
// within what the next start reads back, and says so.
TEST_F(Events, AFloodOfAnswersKeepsTheNewestHistoryReadable) {
    // The contest header comes first, as its type 1 decides under which type the questions are
    // recorded, and type 1 is what the load gives back.
    Quiz(Start(1));
    // The longest texts the fields take with their ending NUL: 255 + 4 * 63 = 507 bytes a record,
    // so 9000 records come to more than 4.5 million bytes.
    const std::string question(255, 'q'), option(63, 'o');
    Quiz(Question(question, {option, option, option, option}));
    Body answer(47);
    // Sub-code 5 is the answer to the question on screen; the question stays, so each repeat
    // records it again.
    answer.U8(0, 5);
    for (int i = 0; i < 9000; ++i) Quiz(answer);
    quiz.SaveQuizHistory();
    const std::string file = yxtest::ReadFile(dir_.path() / "History.txt");
    EXPECT_LE(file.size(), kQuizHistoryMaxBytes);
    std::vector<QuizHistoryEntry> back;
    ASSERT_TRUE(LoadQuizHistoryFile((dir_.path() / "History.txt").string(), QuizAccountKey(0), back)) << Log();
    ASSERT_EQ(back.size(), 1u);
    // The lower bound shows that only the oldest part went, the upper one that something was
    // dropped at all.
    EXPECT_GT(back[0].texts.size(), 5000u);
    EXPECT_LT(back[0].texts.size(), 9000u);
    // The newest text must still hold the question in full, not a piece cut to fit.
    EXPECT_NE(back[0].texts.back().find(question), std::string::npos);
    EXPECT_NE(Log().find("oldest questions dropped"), std::string::npos) << Log();
}

// ---- pworld -----------------------------------------------------------------------------------

// One defence record: id 77, name, difficulty, five waves, display kind 1.
std::vector<uint8_t> DefenceTable() {
    // One byte follows the fixed-size record, and it holds the display kind; the table's length
    // passed to UseTables includes it.
    std::vector<uint8_t> t(PWorldMgr::kDefenceSize + 1, 0);
    bytes::StoreLe32(t.data(), 77);
    // Four bytes for two characters of two bytes each, with no NUL copied; the zeroed table ends
    // the text.
    std::memcpy(t.data() + 8, "守卫", 4);
    t[48] = 1;
    for (int w = 0; w < 5; ++w) {
        // The waves are 24 bytes apart and begin with their time in seconds: 20, 80, 140, 200 and
        // 260.
        bytes::StoreLe32(t.data() + 144 + w * 24, static_cast<uint32_t>(20 + w * 60));
        bytes::StoreLe32(t.data() + 144 + w * 24 + 4, 1);
    }
    t[PWorldMgr::kDefenceSize] = 1;
    return t;
}

// Entering with sub-code 10 looks up the record by its id, and wave messages with sub-code 14 set
// the countdown from the record's times. Leaving is sub-code 12.
TEST_F(Events, TheDefenceLinesCountTimeAndWaves) {
    const std::vector<uint8_t> table = DefenceTable();
    pworld.UseTables(table.data(), 1, static_cast<int>(table.size()), nullptr, 0);
    Body enter(3 + 14);
    // The time of 3725 seconds is 1 * 3600 + 2 * 60 + 5, shown as 01:02:05.
    enter.U16(0, 10).I32(3, 77).I32(12, 3725);
    pworld.HandlePWorldMessage(enter.data(), enter.size());
    ASSERT_TRUE(pworld.IsInPWorld());
    EXPECT_EQ(pworld.WaveCount(), 5);
    EXPECT_EQ(pworld.TimeLine(), "守卫(困难) 01:02:05");
    EXPECT_EQ(LastUi(138), "1");
    Body wave(3 + 13);
    // Wave 5 is the last one and second 400 is past its time, so the countdown shows zero rather
    // than a negative time.
    wave.U16(0, 14).I32(8, 5).I32(12, 400);
    pworld.HandlePWorldMessage(wave.data(), wave.size());
    EXPECT_EQ(pworld.WaveLine(), "第5(总5)批怪到达: 00:00:00");
    Body wave2(3 + 13);
    // After wave 2 the next in the table is due at 140. At second 100 that leaves 40 seconds, kept
    // as 40000 ms.
    wave2.U16(0, 14).I32(8, 2).I32(12, 100);
    pworld.HandlePWorldMessage(wave2.data(), wave2.size());
    EXPECT_EQ(pworld.NextWaveLeft(), 40000);
    // Timer 2 belongs to this module and reaches it through the hub. 1000 of 1500 ms send nothing;
    // the next 500 bring it to zero and the request goes out.
    hub.SetFeatureTimer(2, 1500);
    pworld.Tick(1000);
    EXPECT_TRUE(Last(1111, 1).empty());
    pworld.Tick(500);
    EXPECT_EQ(Last(1111, 1), std::vector<int>{2});
    Body leave(4);
    leave.U16(0, 12).U8(3, 0);
    pworld.HandlePWorldMessage(leave.data(), leave.size());
    EXPECT_FALSE(pworld.IsInPWorld());
}

// The question flag the instance sets is cleared whenever the instance ends
// for the player: leaving before the first wave, an instance without a
// record (no countdown at all), a new character; and not before the wave.
TEST_F(Events, TheDefenceEndsTheQuestionTimeWhicheverWayItEnds) {
    const std::vector<uint8_t> table = DefenceTable();
    pworld.UseTables(table.data(), 1, static_cast<int>(table.size()), nullptr, 0);
    // No time used is written, so the first wave is due after the full 20 seconds of the table.
    auto enter = [&](int32_t id) {
        Body b(3 + 14);
        b.U16(0, 10).I32(3, id);
        pworld.HandlePWorldMessage(b.data(), b.size());
    };
    // All cases run on the same module, one after the other, so each way out must also leave it
    // ready to be entered again.
    const struct {
        const char* what;
        int32_t id;
        std::function<void()> then;
    } cases[] = {
        {"left before the first wave", 77,
         [&] {
             Body leave(4);
             leave.U16(0, 12);
             pworld.HandlePWorldMessage(leave.data(), leave.size());
         }},
        {"an instance without a record", 78, [] {}},
        {"a new character", 77, [&] { pworld.ResetPWorld(); }},
        {"the first wave's countdown ends", 77, [&] { pworld.Tick(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enter(c.id);
        if (c.id == 77) {
            // One millisecond short of the first wave at 20000, so the flag must still be on; in
            // the last case Tick(1) uses up the rest.
            pworld.Tick(19999);
            EXPECT_TRUE(quiz.IsQuizActive());
        }
        c.then();
        EXPECT_FALSE(quiz.IsQuizActive());
        EXPECT_EQ(LastUi(138), "0");
    }
}

// The block holds a count and then the entries, the first at 3 + 6 = 9. An entry starts with its
// number of members, whose records are 51 bytes apart from byte 1; the rank is at 256 and the
// scores follow it.
TEST_F(Events, RankingRowsAndTheTooltipComeFromTheBlock) {
    Body rank(3 + 2716);
    rank.U16(0, 6).U8(3 + 5, 1);
    const int e = 3 + 6;
    rank.U8(e, 2).Text(e + 1, "甲").I32(e + 1 + 24, 30).Text(e + 1 + 51, "乙");
    rank.U8(e + 256, 3).I32(e + 258, 95).U16(e + 262, 880);
    pworld.HandlePWorldMessage(rank.data(), rank.size());
    EXPECT_EQ(LastUi(248), "1");
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(179, 0, row));
    // The names of both members share one cell, joined by a blank.
    EXPECT_STREQ(row.text[0], "甲 乙");
    EXPECT_EQ(row.number[0], 3);
    EXPECT_EQ(row.number[2], 95);
    EXPECT_EQ(row.number[3], 880);
    // The block claims one entry, so the next index is refused although the body has bytes there.
    EXPECT_FALSE(hub.GetListRow(179, 1, row));
    std::string tip;
    ASSERT_TRUE(hub.GetTypeText(179, 0, tip));
    // The heading fills a column of twelve bytes: two characters of two bytes and eight blanks.
    EXPECT_EQ(tip.substr(0, 12), "姓名        ");
}

TEST_F(Events, TheQueryListGroupsRankingsAndAsksForOne) {
    // Records: a group (ranking 901), two of its rankings, another group.
    std::vector<uint8_t> query(42 * 4, 0);
    // Records take 42 bytes: the ranking number at 4, the sub number at 40 and the kind in the
    // last byte, 1 for a group and 2 for a ranking.
    auto rec = [&](int i, int ranking, int sub, int kind) {
        bytes::StoreLe32(query.data() + 42 * i + 4, static_cast<uint32_t>(ranking));
        query[static_cast<size_t>(42 * i + 40)] = static_cast<uint8_t>(sub);
        query[static_cast<size_t>(42 * i + 41)] = static_cast<uint8_t>(kind);
    };
    rec(0, 901, 0, 1);
    rec(1, 901, 2, 2);
    rec(2, 902, 1, 2);
    rec(3, 902, 0, 1);
    pworld.UseTables(nullptr, 0, 0, query.data(), 4);
    int out[8];
    // A parent of -1 asks for the groups, records 0 and 3. A record's index as parent asks for the
    // rankings with the same number, and record 2 is found though it stands before its group.
    ASSERT_EQ(pworld.ListQueryEntries(out, 8, -1), 2);
    EXPECT_EQ(out[1], 3);
    ASSERT_EQ(pworld.ListQueryEntries(out, 8, 3), 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(pworld.ListQueryEntries(out, 8, 1), 0);  // not a group
    pworld.SendDetailRankingReq(0);                    // a group: nothing
    pworld.SendDetailRankingReq(9);                    // outside: nothing
    EXPECT_TRUE(sent.empty());
    pworld.SendDetailRankingReq(1);
    // Ranking 901 is 0x385, so it leaves as 0x85, 3, 0, 0 with the low byte first; the sub number
    // 2 follows.
    EXPECT_EQ(Last(1110, 7), (std::vector<int>{5, 0, 0x85, 3, 0, 0, 2}));
    std::vector<int64_t> children;
    ASSERT_TRUE(hub.GetTreeChildren(181, 0, children));
    // The tree's keys are the record indexes plus one, 0 and 3 becoming 1 and 4, as key 0 is used
    // to ask for the root.
    EXPECT_EQ(children, (std::vector<int64_t>{1, 4}));
}

// ---- Shanhe ------------------------------------------------------------------------------------

Body Result(int sideOne, int rows, int winner, int size = 1 + 967) {
    Body b(size);
    b.U8(0, 11).U8(1, sideOne).U8(2, rows).U8(3, winner);
    // Twenty rows of 48 bytes follow four header bytes. The loop stops at the last row that fits,
    // so a smaller size gives a body with fewer rows than its count claims.
    for (int i = 0; i < 20 && 4 + i * 48 + 48 <= size; ++i) b.Text(4 + i * 48, "p" + std::to_string(i + 1));
    return b;
}

// The first rows belong to side one and the rest to side two; the winning side decides which part
// becomes the winners. With 3 of 7 rows on side one and side two winning, the winners are p4 to p7
// and the losers p1 to p3.
TEST_F(Events, ResultsSplitIntoWinnersAndLosers) {
    // Each Result is a temporary that lives until the call has returned, so the pointer is valid
    // while the handler reads it.
    hub.OnPkMatchMessage(Result(3, 7, 2).data(), Result(3, 7, 2).size());
    EXPECT_EQ(shanhe.WinnerCount(), 4);
    EXPECT_EQ(shanhe.LoserCount(), 3);
    EXPECT_EQ(shanhe.Winner(0).name, "p4");
    EXPECT_EQ(shanhe.Loser(2).name, "p3");
    // Side 0 keeps the lists; the counts answer 0.
    hub.OnPkMatchMessage(Result(1, 2, 0).data(), Result(1, 2, 0).size());
    EXPECT_EQ(shanhe.WinnerCount(), 0);
    EXPECT_EQ(shanhe.ListedWinners(), 4);
    // Hostile counts: 255 of 200 rows, at most twenty rows, ten a list.
    hub.OnPkMatchMessage(Result(255, 200, 1).data(), Result(255, 200, 1).size());
    EXPECT_EQ(shanhe.WinnerCount(), 20);
    EXPECT_EQ(shanhe.LoserCount(), 0);
    EXPECT_EQ(shanhe.ListedWinners(), 10);
    // Rows the body does not hold are not counted.
    hub.OnPkMatchMessage(Result(2, 7, 1, 4 + 48 * 3).data(), Result(2, 7, 1, 4 + 48 * 3).size());
    EXPECT_EQ(shanhe.WinnerCount() + shanhe.LoserCount(), 3);
}

// One winner and one loser, so index 0 is the only row that either list may draw.
TEST_F(Events, ASealedWinnerShowsTheBonusApart) {
    Body r = Result(1, 2, 1);
    // Both values lie in the first row: 450 at byte 42 of its 48 and the mark in the last two
    // bytes.
    r.U16(4 + 32 + 10, 450).U16(4 + 46, 1);
    hub.OnPkMatchMessage(r.data(), r.size());
    // The result lists' rows are the battle's own drawing: each row it
    // holds, nothing past them.
    EXPECT_TRUE(hub.DrawListRow(184, 0, 0, 0));
    EXPECT_FALSE(hub.DrawListRow(184, 1, 0, 0));
    EXPECT_TRUE(hub.DrawListRow(185, 0, 0, 0));
    EXPECT_FALSE(hub.DrawListRow(185, -1, 0, 0));
    hub.SetMatchFlag(true);
    EXPECT_TRUE(hub.IsShanheInBattle());
    // Timer 4 goes to the battle, as timer 2 goes to the instance module; after one second of
    // three, 2000 ms are left.
    hub.SetFeatureTimer(4, 3000);
    shanhe.Tick(1000);
    EXPECT_EQ(shanhe.ReviveLeft(), 2000);
}

// ---- mountain teams ----------------------------------------------------------------------------

Body TeamList(int category, int count, std::vector<int> instances, int size = -1) {
    // Without a size the body fits the instances given. The count is a separate argument, so a
    // test can claim more or fewer entries than are there.
    Body b(size >= 0 ? size : 2 + 5 + 47 * static_cast<int>(instances.size()));
    b.U8(0, 14).U8(1, 1).U8(2, category).I32(3, count);
    for (size_t i = 0; i < instances.size(); ++i) b.I32(7 + 47 * static_cast<int>(i) + 40, instances[i]);
    return b;
}

// Leaves out the leading 14, which the handler does not expect; the offsets in these bodies are
// therefore one higher than those the handler reads.
void Mt(MtTeams& mt, const Body& b) { mt.HandleMtTeamMessage(b.data() + 1, b.size() - 1); }

// The filter compares the difficulty word of the record that matches a team's instance. Of the
// instances 5, 7 and 5 two are of the easy kind; a word that no record has filters nothing and
// shows all three.
TEST_F(Events, TheTeamListFiltersByDifficulty) {
    mt.UseRecords({{5, 1, "山", "简单", "说明五"}, {7, 1, "山", "困难", "说明七"}});
    Mt(mt, TeamList(1, 3, {5, 7, 5}));
    EXPECT_EQ(mt.ShownCount(), 3);
    mt.SetMtTeamType(0, "简单");
    EXPECT_EQ(mt.ShownCount(), 2);
    mt.SetMtTeamType(0, "没有");
    EXPECT_EQ(mt.ShownCount(), 3);
    EXPECT_EQ(mt.DifNum(), 2);
    EXPECT_EQ(mt.DifficultyOf(9), "难度");
    // Hostile counts: -1 and 100000 against the entries present.
    Mt(mt, TeamList(1, -1, {5}));
    EXPECT_EQ(mt.ShownCount(), 0);
    Mt(mt, TeamList(1, 100000, {5, 7}));
    EXPECT_EQ(mt.ShownCount(), 2);
    EXPECT_EQ(mt.ShownAt(2), nullptr);
    EXPECT_EQ(mt.DifAt(5), nullptr);
}

// The list's rows (kind 197) follow the shown teams, filter included.
TEST_F(Events, TheTeamListRowsAreTheShownTeams) {
    mt.UseRecords({{5, 1, "山", "简单", "说明五"}, {7, 1, "山", "困难", "说明七"}});
    Body list = TeamList(1, 3, {5, 7, 9});
    // An entry takes 47 bytes: the number 1700 at 0, the team's id at 4, the name at 8, members
    // and places at 44 and 45 and the password mark in the last byte.
    list.I32(7, 1700).I32(7 + 4, 501).Text(7 + 8, "天山一队").U8(7 + 44, 2).U8(7 + 45, 5);
    list.I32(7 + 47 + 4, 502).Text(7 + 47 + 8, "天山二队").U8(7 + 47 + 44, 5).U8(7 + 47 + 45, 5).U8(7 + 47 + 46, 1);
    Mt(mt, list);
    ListRow row;
    ASSERT_TRUE(mt.GetListRow(MtTeams::kListRows, 0, row));
    EXPECT_STREQ(row.text[0], "天山一队");
    EXPECT_STREQ(row.text[1], "简单");
    EXPECT_STREQ(row.text[2], "2/5");
    EXPECT_STREQ(row.text[3], "");
    EXPECT_EQ(row.number[0], 501);
    EXPECT_EQ(row.number[1], 1700);
    // A fresh row, so that texts from the first team cannot pass for those of the second.
    row = ListRow();
    ASSERT_TRUE(mt.GetListRow(MtTeams::kListRows, 1, row));
    EXPECT_STREQ(row.text[1], "困难");
    EXPECT_STREQ(row.text[2], "5/5");
    EXPECT_STREQ(row.text[3], "密码");
    ASSERT_TRUE(mt.GetListRow(MtTeams::kListRows, 2, row));
    EXPECT_STREQ(row.text[1], "难度");  // an instance without a record
    EXPECT_FALSE(mt.GetListRow(MtTeams::kListRows, 3, row));
    EXPECT_FALSE(mt.GetListRow(MtTeams::kListRows, -1, row));
    mt.SetMtTeamType(0, "困难");
    ASSERT_TRUE(mt.GetListRow(MtTeams::kListRows, 0, row));
    // The row index counts the teams shown, not those received: with the filter on, index 0 is the
    // second team.
    EXPECT_EQ(row.number[0], 502);
    EXPECT_FALSE(mt.GetListRow(MtTeams::kListRows, 1, row));
}

TEST_F(Events, LeadershipAndMembersFollowTheOwnTeam) {
    EXPECT_FALSE(mt.AmITeamLeader());  // no members, the player's id is 7
    Body own(2 + 448);
    // Ten member records of 40 bytes follow 48 bytes of team data, which makes the 448. The count
    // of 200 is cut to those ten, and the player, whose id is 7, stands first.
    own.U8(0, 14).U8(1, 2).U8(2 + 46, 200).I32(2 + 48, 7).Text(2 + 52, "Hero").I32(2 + 88, 8);
    Mt(mt, own);
    EXPECT_EQ(mt.MemberCount(), 10);
    EXPECT_TRUE(mt.AmITeamLeader());
    // The member rows (kind 186) carry the actor whose head the page draws.
    ListRow row;
    ASSERT_TRUE(mt.GetListRow(MtTeams::kMemberRows, 0, row));
    EXPECT_EQ(row.number[0], 7);
    EXPECT_STREQ(row.text[0], "Hero");
    EXPECT_TRUE(mt.GetListRow(MtTeams::kMemberRows, 1, row));
    EXPECT_EQ(row.number[0], 8);
    EXPECT_FALSE(mt.GetListRow(MtTeams::kMemberRows, 10, row));
    EXPECT_FALSE(mt.GetListRow(MtTeams::kMemberRows, -1, row));
    EXPECT_FALSE(mt.GetListRow(185, 0, row));
    // Takes an index into the members, not an id. Ten is one past the last and sends nothing;
    // index 1 sends that member's id 8 in four bytes.
    EXPECT_FALSE(mt.SendDeleteMtMem(10));
    EXPECT_TRUE(mt.SendDeleteMtMem(1));
    EXPECT_EQ(Last(90, 6), (std::vector<int>{14, 7, 8, 0, 0, 0}));
    for (int op : {4, 5, 9, 10}) {
        mt.SendSimple(op);
        EXPECT_EQ(Last(90, 3), (std::vector<int>{14, op, 1})) << op;
    }
    mt.RefreshMtTeamList();
    EXPECT_EQ(Last(90, 3), (std::vector<int>{14, 1, 0}));
}

TEST_F(Events, CreatingSendsTheFirstNineCharactersOfAMatchingPassword) {
    // Without widgets both passwords are empty and match.
    EXPECT_TRUE(mt.SendCreateMtTeam("UI.none.a", "UI.none.b"));
    EXPECT_EQ(Last(90, 16), (std::vector<int>{14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The two numbers leave in the reverse order of the arguments: 4 first, then 3, each in four
    // bytes with the low byte first.
    mt.SendJoinMtTeam(3, 4, "");
    EXPECT_EQ(Last(90, 10), (std::vector<int>{14, 3, 4, 0, 0, 0, 3, 0, 0, 0}));
}

// ---- screen effects -----------------------------------------------------------------------------

TEST_F(Events, ScreenEffectsByNumber) {
    // Some effects add an object to the scene, others set the weather, shake the screen or fire an
    // interface event, so each number is checked where its result lands.
    EffectMgr* fx = data_->effectMgr();
    ASSERT_NE(fx, nullptr);
    const int before = fx->CountObjects();
    EXPECT_EQ(effects.Play(37, 0, 1000), 0);  // no actor
    EXPECT_EQ(fx->CountObjects(), before);
    EXPECT_EQ(effects.Play(38, me->GetId(), 1000), 1);
    ASSERT_EQ(fx->CountObjects(), before + 1);
    // A new object is appended, so the last index is the one just made.
    TimedSceneObject* o = fx->GetObject(fx->CountObjects() - 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x, 500);
    EXPECT_EQ(o->y, 250);
    // The weather lasts twice the time given, 10 becoming 20.
    effects.Play(77, 0, 10);
    EXPECT_EQ(fx->SpecialWeatherName(), "smallsendflower");
    EXPECT_EQ(fx->SpecialWeatherTime(), 20);
    // Doubling the largest int would overflow; the time has to stay at that value and not turn
    // negative.
    effects.Play(78, 0, INT32_MAX);
    EXPECT_EQ(fx->SpecialWeatherTime(), INT32_MAX);
    effects.Play(3, 0, 500);
    EXPECT_TRUE(effects.Shake().Running());
    // 12 goes to the quiz's table (its effects run while the window is open).
    Quiz(Start(1));
    effects.Play(12, 0, 0);
    EXPECT_EQ(quiz.RunningEffects(), 1);
    // Above 1000: the server's own effects by number.
    effects.Play(1001, 0, 2000);
    EXPECT_EQ(fx->SpecialWeatherName(), "snowstorm");
    // Played without an actor id as 37 was, but this one falls back to the player and so succeeds.
    EXPECT_EQ(effects.Play(40, 0, 100), 1);  // at the player
    effects.Play(79, 0, 0);
    EXPECT_EQ(Ui(307).size(), 1u);
}

}  // namespace events_test
