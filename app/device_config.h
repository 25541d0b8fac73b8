#pragma once
// The device settings of devconfig.txt: a Lua script that assigns one table to
// the global "device". Read when the game device is built, changed by name
// while the game runs, written back at exit in a fixed layout that the display
// libraries read as well.
#include <cstdint>
#include <string>

class DeviceConfig {
public:
    static constexpr const char* kFileName = "devconfig.txt";

    DeviceConfig();

    // Runs the file and reads device.*. False only when the script fails to run.
    // A missing file, a missing table, a missing key or a value that is no
    // number keeps that setting's default and logs the problem.
    bool Load(const char* path);
    // Rewrites the file (also a read-only one); false when it cannot be written.
    bool Save(const char* path) const;
    // The exact text Save writes.
    std::string Format() const;

    // The names GetValue and SetValue know.
    static bool IsConfigKey(const char* name);
    // The setting of that name; "fullscreen" and unknown names give 0.
    int GetValue(const char* name) const;
    // Stores the setting of that name (unknown names do nothing). True when a
    // setting that needs a restart (driver or screen type) changed.
    bool SetValue(const char* name, int value);

    // Client size of a screen type; false (sizes untouched) outside 0..3.
    static bool ScreenTypeSize(int screenType, int& width, int& height);
    // What the actor manager gets for SetPetNum: the value in 0..100, else 10.
    int PetCountForActors() const;
    float MusicVolume() const { return static_cast<float>(music) * 0.01f; }
    float SoundVolume() const { return static_cast<float>(sound) * 0.01f; }

    int32_t driver = 0;       // 0 2D, 1 OpenGL, anything else Direct3D 8
    int32_t screentype = 1;   // 0 800x600, 1 1024x768, 2 1280x800, 3 1600x900
    int32_t fonttype = 1;     // the display library's text mode
    int32_t width = 1024;     // client area, from the screen type
    int32_t height = 768;
    int32_t bitdepth = 32;    // kept and written back only
    uint8_t fullscreen = 0;   // always 0 in this client
    int32_t cloud = 1;
    int32_t weather = 1;
    int32_t fog = 1;
    int32_t SetPetNum = 10;
    int32_t music = 80;       // percent
    int32_t sound = 80;       // percent
    int32_t cluster = 0;      // last chosen server cluster
};
