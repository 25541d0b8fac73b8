#pragma once
// The central game object. For now it holds no managers: the world model,
// the UI and the network client are built into it as they arrive. Until the
// UI's title page exists a frame draws the start-up scene, so every display
// back end shows that it draws shapes and GBK text.
#include <cstdint>

class IDisplay;

class GameData {
public:
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The display every frame is drawn on (none: frames draw nothing).
    void SetDisplay(IDisplay* display) { display_ = display; }

    // One frame of the game world.
    void Update();
    // Draws one frame and puts it on the screen.
    void Draw();

    int frames() const { return frames_; }

private:
    IDisplay* display_ = nullptr;
    int frames_ = 0;
};

// The process-wide game data, set by the game loop while the game runs.
extern GameData* g_pGameData;
