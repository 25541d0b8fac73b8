/*
 * Loads, holds and writes back the device settings. Load runs the script and fills the fields
 * through kFileKeys; Format and Save turn them into the fixed text again; GetValue and SetValue
 * reach them by name through kNamedSettings. Both tables pair a name with a pointer to member, so
 * a new setting needs its field, its table rows and a line in Format. The client size is not a
 * file key: Load derives it from screentype, and SetValue does not refresh it.
 */
#include "app/device_config.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "display/include/screen_sizes.h"

namespace {

// Keys the file holds, in reading order. An optional key that is absent takes
// its default silently; a required one keeps the current value, logged.
struct KeyRow {
    const char* key;
    int32_t DeviceConfig::*field;
    bool required;
    int32_t absentValue;
};
constexpr KeyRow kFileKeys[] = {
    {"driver", &DeviceConfig::driver, true, 0},      {"screentype", &DeviceConfig::screentype, true, 0},
    {"fonttype", &DeviceConfig::fonttype, false, 1}, {"bitdepth", &DeviceConfig::bitdepth, true, 0},
    {"cloud", &DeviceConfig::cloud, true, 0},        {"weather", &DeviceConfig::weather, true, 0},
    {"fog", &DeviceConfig::fog, true, 0},            {"music", &DeviceConfig::music, true, 0},
    {"sound", &DeviceConfig::sound, true, 0},        {"cluster", &DeviceConfig::cluster, false, 0},
    {"SetPetNum", &DeviceConfig::SetPetNum, false, 10},
};

// Settings by name (fullscreen is handled apart: it is always 0).
struct NameRow {
    const char* name;
    int32_t DeviceConfig::*field;
};
// fonttype and bitdepth are not listed, so GetValue answers 0 for them and SetValue ignores them,
// although Load and Format handle both.
constexpr NameRow kNamedSettings[] = {
    {"driver", &DeviceConfig::driver}, {"screentype", &DeviceConfig::screentype},
    {"cloud", &DeviceConfig::cloud},   {"weather", &DeviceConfig::weather},
    {"SetPetNum", &DeviceConfig::SetPetNum}, {"fog", &DeviceConfig::fog},
    {"music", &DeviceConfig::music},   {"sound", &DeviceConfig::sound},
    {"cluster", &DeviceConfig::cluster},
};

const NameRow* FindSetting(const char* name) {
    if (!name) return nullptr;
    for (const NameRow& r : kNamedSettings)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace

DeviceConfig::DeviceConfig() = default;

bool DeviceConfig::ScreenTypeSize(int screenType, int& w, int& h) {
    if (!IsScreenType(screenType)) return false;
    w = kScreenSizes[screenType].width;
    h = kScreenSizes[screenType].height;
    return true;
}

bool DeviceConfig::Load(const char* path) {
    ScriptTable device("device");
    if (!LoadScriptGlobal(path, &device)) return false;
    if (device.GetCount() == 0 && device.Failed())
        LogError("%s: no device table, default settings used", path ? path : "");
    // Not one of the file keys, so a fullscreen value in the script has no effect.
    fullscreen = 0;
    for (const KeyRow& row : kFileKeys) {
        double value = 0;
        if (device.GetNumberOf(row.key, value)) {
            this->*row.field = TruncToInt32(value);
            continue;
        }
        // The default is stored before the message is logged, so the logged number is the one in
        // use. A required key keeps what the field held before, which on a second Load is the
        // earlier value and not the built-in default.
        if (!row.required) this->*row.field = row.absentValue;
        // Get tells a key that is present with a wrong type from one that is absent, so a word
        // given for the optional fonttype is still logged.
        if (row.required || device.Get(row.key))
            LogError("%s: device.%s missing or not a number, %d used", path ? path : "", row.key,
                     this->*row.field);
    }
    if (!ScreenTypeSize(screentype, width, height)) {
        // No size of its own: the smallest one, so the window always fits.
        LogError("%s: screen type %d unknown, 800x600 used", path ? path : "", screentype);
        // Only the size falls back; screentype keeps the unknown number, and Save writes that
        // number out again.
        width = kScreenSizes[0].width;
        height = kScreenSizes[0].height;
    }
    return true;
}

std::string DeviceConfig::Format() const {
    // Lines end as the original's text-mode writer left them: CR LF.
    char text[512];
    // The fixed text is under 200 bytes and the eleven values take at most 11 characters each, so
    // 512 bytes always hold the result. The argument order must follow the lines above it, where
    // SetPetNum comes after fog.
    std::snprintf(text, sizeof text,
                  "\r\n"
                  "device = \r\n"
                  "{\r\n"
                  "\tdriver = %d,\r\n"
                  "\tscreentype = %d,\r\n"
                  "\tfonttype = %d, \r\n"
                  "\tbitdepth = %d,\r\n"
                  "\tfullscreen = 0,\r\n"
                  "\tcloud = %d,\r\n"
                  "\tweather = %d,\r\n"
                  "\tfog = %d,\r\n"
                  "\tSetPetNum = %d, \r\n"
                  "\tmusic = %d,\r\n"
                  "\tsound = %d,\r\n"
                  "\tcluster = %d,\r\n"
                  "}",
                  driver, screentype, fonttype, bitdepth, cloud, weather, fog, SetPetNum, music, sound, cluster);
    return text;
}

bool DeviceConfig::Save(const char* path) const {
    if (!path) return false;
    // A read-only file is made writable first, as the original cleared its attributes.
    std::error_code ec;
    // The error is ignored on purpose of the next step: a file that does not exist yet fails here
    // and is then created by the open.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string text = Format();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write error that appears only then still counts in the
    // fail() test.
    out.close();
    return !out.fail();
}

bool DeviceConfig::IsConfigKey(const char* name) {
    return FindSetting(name) || (name && std::strcmp(name, "fullscreen") == 0);
}

int DeviceConfig::GetValue(const char* name) const {
    const NameRow* r = FindSetting(name);
    return r ? this->*r->field : 0;
}

// A request for fullscreen is accepted by name but stores 0 and never asks for a restart.
bool DeviceConfig::SetValue(const char* name, int value) {
    if (name && std::strcmp(name, "fullscreen") == 0) {
        fullscreen = 0;
        return false;
    }
    const NameRow* r = FindSetting(name);
    if (!r) return false;
    // Compared before the store, because afterwards old and new are equal. Setting screentype from
    // 1 to 1 gives false, from 1 to 2 gives true.
    bool restart = (r->field == &DeviceConfig::driver || r->field == &DeviceConfig::screentype) &&
                   this->*r->field != value;
    this->*r->field = value;
    return restart;
}

// The range check is made on reading, so an outlying value such as 500 stays in the field and in
// the file while the actors get 10.
int DeviceConfig::PetCountForActors() const {
    return (SetPetNum >= 0 && SetPetNum <= 100) ? SetPetNum : 10;
}
