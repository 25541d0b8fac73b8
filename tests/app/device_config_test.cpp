/*
 * Writes small Lua settings files to a temporary folder, loads them into DeviceConfig, changes
 * values by key and saves them again. The tests compare the fields after Load, the text that
 * reached the log, and the bytes from Save or Format with those of Layout. Between them they
 * settle what happens to absent keys, wrong types, broken scripts and paths that cannot be
 * written.
 */
#include "app/device_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/log.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"

namespace {

// The layout the game writes, with CR LF line ends as on the original's disk.
std::string Layout(int driver, int screen, int font, int depth, int cloud, int weather, int fog, int pets,
                   int music, int sound, int cluster) {
    char buf[512];
    // Every byte counts, as the tests compare whole files: fonttype and SetPetNum have a blank
    // after their comma, the others do not. fullscreen is a fixed 0 and so has no parameter.
    std::snprintf(buf, sizeof buf,
                  "\r\ndevice = \r\n{\r\n\tdriver = %d,\r\n\tscreentype = %d,\r\n\tfonttype = %d, \r\n"
                  "\tbitdepth = %d,\r\n\tfullscreen = 0,\r\n\tcloud = %d,\r\n\tweather = %d,\r\n\tfog = %d,\r\n"
                  "\tSetPetNum = %d, \r\n\tmusic = %d,\r\n\tsound = %d,\r\n\tcluster = %d,\r\n}",
                  driver, screen, font, depth, cloud, weather, fog, pets, music, sound, cluster);
    return buf;
}

class DeviceConfigTest : public yxtest::LoggedTest {
protected:
    std::string Path() { return (dir_ / "devconfig.txt").string(); }
};

TEST_F(DeviceConfigTest, RoundTripsByteForByte) {
    const std::string original = Layout(1, 2, 3, 16, 0, 1, 0, 150, 35, 70, 4);
    yxtest::WriteFile(Path(), original);
    DeviceConfig c;
    ASSERT_TRUE(c.Load(Path().c_str()));
    EXPECT_EQ(1, c.driver);
    EXPECT_EQ(2, c.screentype);
    EXPECT_EQ(3, c.fonttype);
    EXPECT_EQ(16, c.bitdepth);
    EXPECT_EQ(0, c.cloud);
    EXPECT_EQ(1, c.weather);
    EXPECT_EQ(150, c.SetPetNum);
    EXPECT_EQ(35, c.music);
    EXPECT_EQ(70, c.sound);
    EXPECT_EQ(4, c.cluster);
    // The file holds no size: Load derives width and height from screentype, here 2, which stands
    // for 1280 by 800.
    EXPECT_EQ(1280, c.width);
    EXPECT_EQ(800, c.height);
    ASSERT_TRUE(c.Save(Path().c_str()));
    EXPECT_EQ(original, yxtest::ReadFile(Path()));
    EXPECT_EQ(original, c.Format());
}

TEST_F(DeviceConfigTest, DemoFileRoundTrips) {
    auto demo = yxtest::SourceDir() / "content/game/devconfig.txt";
    std::string text = yxtest::ReadFile(demo);
    ASSERT_FALSE(text.empty());
    // The content build gives text files CR LF line ends.
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    yxtest::WriteFile(Path(), crlf);
    DeviceConfig c;
    ASSERT_TRUE(c.Load(Path().c_str()));
    EXPECT_EQ(0, c.driver);
    EXPECT_EQ(1024, c.width);
    EXPECT_EQ(768, c.height);
    EXPECT_EQ(crlf, c.Format());
    EXPECT_EQ(std::string::npos, Log().find("devconfig")) << Log();
}

TEST_F(DeviceConfigTest, OptionalKeysTakeTheirDefaults) {
    yxtest::WriteFile(Path(), "device = {driver = 0, screentype = 0, bitdepth = 16, cloud = 1, weather = 1, "
                              "fog = 1, music = 50, sound = 50}");
    DeviceConfig c;
    // These keys are absent from the text, so the odd starting values show that Load writes the
    // defaults 1, 0 and 10 over them and does not just leave the fields alone.
    c.fonttype = 7;
    c.cluster = 9;
    c.SetPetNum = 3;
    ASSERT_TRUE(c.Load(Path().c_str()));
    EXPECT_EQ(10, c.SetPetNum);
    EXPECT_EQ(0, c.cluster);
    EXPECT_EQ(1, c.fonttype);
    EXPECT_EQ(800, c.width);
    EXPECT_EQ(600, c.height);
    EXPECT_EQ(std::string::npos, Log().find("missing")) << Log();
}

TEST_F(DeviceConfigTest, BadFilesNeverFault) {
    // loads is what Load must return, logged a part of the log text. A file that is absent or
    // gives poor values still loads, with fallbacks; text that fails to compile, raises an error
    // or is precompiled makes Load return false.
    struct Case {
        const char* text;  // null: no file at all
        bool loads;
        const char* logged;
    } cases[] = {
        {nullptr, true, "no device table"},
        {"", true, "no device table"},
        {"device = 5", true, "no device table"},
        {"device = {driver = 'abc', screentype = '2', music = {}, sound = true}", true,
         "device.driver missing or not a number, 0 used"},
        {"device = {} device.self = device device.driver = 1", true, "device.music missing"},
        {"device = {screentype = 7}", true, "screen type 7 unknown, 800x600 used"},
        {"device = {driver = 1e300, screentype = 0/0, music = -1/0, sound = 4294967297}", true,
         "device.cloud missing"},
        {"device = {", false, "luaError: "},
        {"error('no')", false, "luaError: "},
        {"\x1bLua", false, "precompiled chunk refused"},
    };
    for (const Case& c : cases) {
        ClientLog::ResetErrorTexts();
        // The previous case ended with a Save, so its file must go or the case with null text
        // would read it.
        std::filesystem::remove(Path());
        if (c.text) yxtest::WriteFile(Path(), c.text);
        DeviceConfig d;
        EXPECT_EQ(c.loads, d.Load(Path().c_str())) << (c.text ? c.text : "(none)");
        EXPECT_NE(std::string::npos, Log().find(c.logged)) << (c.text ? c.text : "(none)");
        // Whatever was read, the written file is the complete layout.
        EXPECT_TRUE(d.Save(Path().c_str()));
        DeviceConfig again;
        EXPECT_TRUE(again.Load(Path().c_str()));
        EXPECT_EQ(d.Format(), yxtest::ReadFile(Path()));
    }
    // Values that are no int32 convert without faulting; numeric texts count.
    yxtest::WriteFile(Path(), "device = {driver = 1e300, screentype = '2', music = 4294967297, sound = -1/0}");
    DeviceConfig d;
    ASSERT_TRUE(d.Load(Path().c_str()));
    // 1e300 and minus infinity become 0, the text '2' becomes 2, and 4294967297, which is 2^32 +
    // 1, keeps its low 32 bits and becomes 1.
    EXPECT_EQ(0, d.driver);
    EXPECT_EQ(2, d.screentype);
    EXPECT_EQ(1, d.music);
    EXPECT_EQ(0, d.sound);
}

TEST_F(DeviceConfigTest, SettingsByName) {
    DeviceConfig c;
    for (const char* key : {"driver", "screentype", "fullscreen", "cloud", "weather", "SetPetNum", "fog", "music",
                            "sound", "cluster"})
        EXPECT_TRUE(DeviceConfig::IsConfigKey(key)) << key;
    // The match is exact in case and length, and being in the file is not enough: fonttype and
    // bitdepth are saved, yet they are no config keys.
    for (const char* key : {"fonttype", "bitdepth", "Driver", "width", "", "SetPetNum "})
        EXPECT_FALSE(DeviceConfig::IsConfigKey(key)) << key;
    EXPECT_FALSE(DeviceConfig::IsConfigKey(nullptr));

    c.screentype = 2;
    EXPECT_FALSE(c.SetValue("screentype", 2));  // unchanged: no restart
    EXPECT_TRUE(c.SetValue("screentype", 3));
    EXPECT_EQ(1280 * 0 + 3, c.GetValue("screentype"));
    EXPECT_EQ(1024, c.width);  // the size follows at the next start
    // A true result means that the change needs a restart; driver, like screentype, gives it for a
    // new value and not when the same value is set again.
    EXPECT_TRUE(c.SetValue("driver", 2));
    EXPECT_FALSE(c.SetValue("driver", 2));
    EXPECT_FALSE(c.SetValue("cloud", 0));
    EXPECT_EQ(0, c.GetValue("cloud"));

    EXPECT_FALSE(c.SetValue("SetPetNum", 150));
    EXPECT_EQ(150, c.GetValue("SetPetNum"));
    // The setting keeps what was stored, while the count for actors falls back to 10 when it is
    // out of range: 150 and -1 both give 10, not the nearest limit, and 100 is still accepted.
    EXPECT_EQ(10, c.PetCountForActors());
    c.SetValue("SetPetNum", 100);
    EXPECT_EQ(100, c.PetCountForActors());
    c.SetValue("SetPetNum", -1);
    EXPECT_EQ(10, c.PetCountForActors());

    c.SetValue("music", 50);
    EXPECT_FLOAT_EQ(0.5f, c.MusicVolume());
    c.SetValue("sound", 25);
    EXPECT_FLOAT_EQ(0.25f, c.SoundVolume());

    // Setting fullscreen through its key clears the field even when the value is 1, so the 1 put
    // in directly here does not survive.
    c.fullscreen = 1;
    c.SetValue("fullscreen", 1);
    EXPECT_EQ(0, c.fullscreen);
    EXPECT_EQ(0, c.GetValue("fullscreen"));
    EXPECT_EQ(0, c.GetValue("fonttype"));
    EXPECT_EQ(0, c.GetValue(nullptr));
    EXPECT_FALSE(c.SetValue("nothing", 5));
    EXPECT_FALSE(c.SetValue(nullptr, 5));
    // The written file always says fullscreen = 0.
    EXPECT_NE(std::string::npos, c.Format().find("\tfullscreen = 0,\r\n"));
    EXPECT_NE(std::string::npos, c.Format().find("\tSetPetNum = -1, \r\n"));
}

TEST_F(DeviceConfigTest, ScreenTypes) {
    struct Case {
        int type, w, h;
        bool ok;
    } cases[] = {{0, 800, 600, true}, {1, 1024, 768, true}, {2, 1280, 800, true}, {3, 1600, 900, true},
                 {4, -1, -1, false}, {-1, -1, -1, false}};
    for (const Case& c : cases) {
        // The -1 marks show that an unknown type leaves both outputs as they were; the fallback to
        // 800 by 600 is made by Load, not here.
        int w = -1, h = -1;
        EXPECT_EQ(c.ok, DeviceConfig::ScreenTypeSize(c.type, w, h)) << c.type;
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
}

TEST_F(DeviceConfigTest, ReadOnlyFileIsRewritten) {
    yxtest::WriteFile(Path(), Layout(0, 1, 1, 32, 1, 1, 1, 10, 80, 80, 0));
    // Set after the content is written, and without any write bit, so Save has to cope with a file
    // marked read-only.
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    DeviceConfig c;
    ASSERT_TRUE(c.Load(Path().c_str()));
    c.SetValue("cluster", 6);
    ASSERT_TRUE(c.Save(Path().c_str()));
    EXPECT_EQ(Layout(0, 1, 1, 32, 1, 1, 1, 10, 80, 80, 6), yxtest::ReadFile(Path()));
}

// Save creates no missing folders, and it answers false for a folder or a null path.
TEST_F(DeviceConfigTest, UnwritablePathFails) {
    DeviceConfig c;
    EXPECT_FALSE(c.Save((dir_ / "no" / "such" / "devconfig.txt").string().c_str()));
    EXPECT_FALSE(c.Save(dir_.str().c_str()));  // a folder
    EXPECT_FALSE(c.Save(nullptr));
}

}  // namespace
