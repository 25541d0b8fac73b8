#pragma once
// The central game object. For now it holds no managers: the world model,
// the UI and the network client are built into it as they arrive, and until
// then a frame of the game does nothing.

class GameData {
public:
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // One frame of the game world.
    void Update();
    // Draws one frame.
    void Draw();

    int frames() const { return frames_; }

private:
    int frames_ = 0;
};

// The process-wide game data, set by the game loop while the game runs.
extern GameData* g_pGameData;
