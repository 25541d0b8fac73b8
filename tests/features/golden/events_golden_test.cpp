// The instanced events' game-drawn parts by Kestrix.so through the display
// loader, compared pixel for pixel with golden pictures (YX_UPDATE_GOLDEN=1
// rewrites them): the quiz's stage score in its digit sprites (positive and
// negative), the defence instance's lines on screen types 0 to 3 with the
// revive line, and Shanhe winners' rows with and without the seal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/byte_reader.h"
#include "features/events/pworld.h"
#include "features/events/quiz.h"
#include "features/events/shanhe.h"
#include "gfx/frame_clock.h"
#include "tests/features/golden/kestrix_case.h"
#include "world/effect/effect_mgr.h"

namespace events_golden {

// Feeds hand-built message bodies and table bytes to the quiz, instance and winner modules, lets
// them draw on the loaded display, and compares the grabbed rectangles with stored pictures. SetUp
// starts the display and fails the test when one of the two sprite files was not built; the
// inherited TearDown stops the display again. Each picture begins with a cleared screen, so
// nothing drawn earlier can leak into it.
class EventsGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDisplay({"res/uires/wisdomcompete/numlabel.gsa", "res/uires/sura/shanheyin.gsa"}));
    }
};

TEST_F(EventsGolden, QuizStageScoreInGreenAndRed) {
    QuizEvents quiz;
    loader_.Clear(0x00203040);
    int x = 10;
    for (int32_t score : {1234, -56}) {
        uint8_t start[60] = {};
        bytes::StoreLe16(start + 1, 1);
        // The score is stored as its bit pattern at byte 23, so -56 travels as FFFFFFC8 and must
        // be read back as a signed number.
        bytes::StoreLe32(start + 1 + 22, static_cast<uint32_t>(score));
        quiz.OnQuizMessage(start, sizeof start);
        loader_.FillRect(x, 10, 200, 60, 0xFF182030);
        quiz.DrawQuizBox(QuizEvents::kScoreBox, Rect{x, 10, 200, 60});
        // The boxes start at x 10 and 220; the second ends at 420, inside the 430 pixels compared.
        x += 210;
    }
    Golden("events_quiz_score", 0, 0, 430, 80);
}

TEST_F(EventsGolden, DefenceLinesOnEachScreenType) {
    std::vector<uint8_t> table(PWorldMgr::kDefenceSize + 1, 0);
    bytes::StoreLe32(table.data(), 901);
    std::memcpy(table.data() + 8, "\xC9\xBD\xC3\xC5", 4);  // 山门
    table[48] = 1;
    for (int w = 0; w < 5; ++w) {
        bytes::StoreLe32(table.data() + 144 + w * 24, static_cast<uint32_t>(5 + w * 60));
        bytes::StoreLe32(table.data() + 148 + w * 24, 1);
    }
    table[PWorldMgr::kDefenceSize] = 1;
    PWorldMgr pworld;
    pworld.UseTables(table.data(), 1, static_cast<int>(table.size()), nullptr, 0);
    uint8_t enter[3 + 14] = {};
    bytes::StoreLe16(enter, 10);
    bytes::StoreLe32(enter + 3, 901);
    bytes::StoreLe32(enter + 12, 3725);
    pworld.HandlePWorldMessage(enter, sizeof enter);
    pworld.SetReviveCountdown(3500);
    static const int kX[] = {250, 400, 600, 650};
    for (int type = 0; type < 4; ++type) {
        loader_.Clear(0x00406080);
        pworld.DrawLines(loader_, type);
        const std::string name = "events_pworld_lines_" + std::to_string(type);
        // The grab starts 4 pixels left of the x listed for the type, so type 0 is taken from 246,
        // the same place the empty picture below uses.
        Golden(name.c_str(), kX[type] - 4, 64, 330, 160);
    }
    // Other screen types draw nothing.
    loader_.Clear(0x00406080);
    pworld.DrawLines(loader_, 4);
    Golden("events_pworld_lines_none", 246, 64, 330, 160);
}

TEST_F(EventsGolden, ShanheWinnersWithAndWithoutTheSeal) {
    ShanheBattle shanhe;
    std::vector<uint8_t> result(ShanheBattle::kResultSize, 0);
    result[0] = 2;
    result[1] = 2;
    result[2] = 1;
    for (int i = 0; i < 2; ++i) {
        // Rows of 48 bytes follow a 3-byte head: the name comes first, and eight 16-bit values
        // fill bytes 32 to 47. Besides the name, the rows differ in the sixth and the eighth
        // value.
        uint8_t* row = result.data() + 3 + i * 48;
        std::memcpy(row, i == 0 ? "\xC9\xBD\xBA\xD3" : "\xBA\xD3\xC9\xBD", 4);
        const int16_t values[8] = {3, 1, 2, 4, 5, static_cast<int16_t>(i == 0 ? 450 : 120), 6, static_cast<int16_t>(i == 0 ? 1 : 0)};
        for (int v = 0; v < 8; ++v) bytes::StoreLe16(row + 32 + 2 * v, static_cast<uint16_t>(values[v]));
    }
    shanhe.OnResult(result.data(), static_cast<int>(result.size()));
    loader_.Clear(0x00182030);
    shanhe.DrawWinnerRow(loader_, 0, 14, 0);
    shanhe.DrawWinnerRow(loader_, 0, 44, 1);
    shanhe.DrawWinnerRow(loader_, 0, 74, 2);  // no third row: nothing
    Golden("events_shanhe_rows", 0, 0, 580, 100);
}

}  // namespace events_golden
