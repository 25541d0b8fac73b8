/*
 * Opens the recording mixer of the platform layer on the plugin card and checks it from both ends:
 * through the mixer's own calls and through the state file the plugin keeps. Each card test writes
 * a start state into a temporary folder, passes its path inside a configuration text, and then
 * reads and sets values. The mixer lists its items in another order than the state file, so the
 * expected vectors and the file contents have to be translated into each other. The last test
 * needs no card and checks the mapping from names to source types.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/record_mixer.h"
#include "tests/support/test_support.h"

namespace {

// The configuration that defines our test card as an ALSA control device.
std::string CardConfig(const std::string& layout, const std::string& state) {
    // The first entry binds the control type yxtest to the built plugin library; the second
    // defines the card yxcard, whose layout and state keys the plugin's open function parses.
    return std::string("ctl_type.yxtest { lib \"") + YX_ALSA_TEST_PLUGIN + "\" }\n" +
           "ctl.yxcard { type yxtest layout \"" + layout + "\" state \"" + state + "\" }\n";
}

}  // namespace

TEST(AlsaRecordMixer, CaptureSourceListIsAMultiplexer) {
    // Without the built plugin the open below would fail with a less direct message, so its path
    // is checked first.
    ASSERT_TRUE(std::filesystem::exists(YX_ALSA_TEST_PLUGIN)) << YX_ALSA_TEST_PLUGIN;
    yxtest::TempDir dir;
    const std::string state = (dir / "state").string();
    yxtest::WriteFile(state, "2 0 0\n");  // Line selected
    std::string error;
    auto m = platform::OpenAlsaRecordMixer("yxcard", CardConfig("mux", state), &error);
    ASSERT_NE(m, nullptr) << error;
    uint32_t id = 0, count = 0;
    // A card with a source list must answer to the mux control type alone.
    EXPECT_FALSE(m->GetControl(platform::kMixerControlMixer, &id, &count));
    ASSERT_TRUE(m->GetControl(platform::kMixerControlMux, &id, &count));
    ASSERT_EQ(count, 3u);
    std::vector<platform::MixerItem> items;
    ASSERT_TRUE(m->GetItems(&items));
    ASSERT_EQ(items.size(), 3u);
    // The simple mixer lists the sources by name.
    EXPECT_EQ(items[0].name, "Line");
    EXPECT_EQ(items[1].name, "Mic");
    EXPECT_EQ(items[2].name, "Stereo Mix");
    uint32_t type = 0;
    ASSERT_TRUE(m->GetLineType(items[1].lineId, &type));
    EXPECT_EQ(type, platform::kMixerSrcMicrophone);
    std::vector<bool> v;
    ASSERT_TRUE(m->GetValues(&v));
    // The stored 2 is Line in the plugin's order, and Line is first in the mixer's list, hence
    // true at position 0.
    EXPECT_EQ(v, (std::vector<bool>{true, false, false}));
    ASSERT_TRUE(m->SetValues({false, true, false}));  // Mic
    ASSERT_TRUE(m->GetValues(&v));
    EXPECT_EQ(v, (std::vector<bool>{false, true, false}));
    // Mic is position 1 in the mixer's list but item 0 in the plugin, so the first character of
    // the file goes from 2 to 0.
    EXPECT_EQ(yxtest::ReadFile(state).substr(0, 1), "0");
}

TEST(AlsaRecordMixer, CaptureSwitchesAreAMixer) {
    yxtest::TempDir dir;
    const std::string state = (dir / "state").string();
    // The file order is Mic, PCM, Line, so only Line is on; in the mixer's order PCM, Line, Mic
    // this reads as false, true, false.
    yxtest::WriteFile(state, "0 0 1\n");
    std::string error;
    auto m = platform::OpenAlsaRecordMixer("yxcard", CardConfig("mixer", state), &error);
    ASSERT_NE(m, nullptr) << error;
    uint32_t id = 0, count = 0;
    ASSERT_TRUE(m->GetControl(platform::kMixerControlMixer, &id, &count));
    ASSERT_EQ(count, 3u);
    std::vector<platform::MixerItem> items;
    ASSERT_TRUE(m->GetItems(&items));
    // In the simple mixer's own order.
    EXPECT_EQ(items[0].name, "PCM");
    EXPECT_EQ(items[1].name, "Line");
    EXPECT_EQ(items[2].name, "Mic");
    std::vector<bool> v;
    ASSERT_TRUE(m->GetValues(&v));
    EXPECT_EQ(v, (std::vector<bool>{false, true, false}));
    ASSERT_TRUE(m->SetValues({true, false, true}));  // PCM and Mic on, Line off: each on its own
    // PCM on, Line off, Mic on becomes 1 1 0 in the file's order Mic, PCM, Line.
    EXPECT_EQ(yxtest::ReadFile(state), "1 1 0\n");
    ASSERT_TRUE(m->GetValues(&v));
    EXPECT_EQ(v, (std::vector<bool>{true, false, true}));
    // The configuration defines yxcard only, so this name has no card behind it.
    EXPECT_EQ(platform::OpenAlsaRecordMixer("nocard", CardConfig("mixer", state), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(AlsaRecordMixer, SourceKindsByName) {
    const struct {
        const char* name;
        uint32_t type;
    } cases[] = {{"Mic", platform::kMixerSrcMicrophone},      {"Front Mic", platform::kMixerSrcMicrophone},
                 {"Stereo Mix", platform::kMixerSrcAnalog},    {"PCM", platform::kMixerSrcWaveOut},
                 {"Aux", platform::kMixerSrcAuxiliary},        {"Line", platform::kMixerSrcLine},
                 {"CD", platform::kMixerSrcCompactDisc},       {"Something", platform::kMixerSrcUndefined}};
    for (const auto& c : cases) EXPECT_EQ(platform::ComponentTypeForName(c.name), c.type) << c.name;
}
