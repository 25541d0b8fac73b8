#pragma once
// The test agent's view of the running game: the answers of the agent's
// script functions come from the game data's managers. Installed by the game
// data for its lifetime.
#include "world/atp_functions.h"

class GameData;

class GameDataAtpGame final : public IAtpGame {
public:
    explicit GameDataAtpGame(GameData& game) : game_(game) {}
    bool GetDiagram() override;
    bool GetFocusedWidgetPath(std::string* path) override;
    int GetOtherPlayerMode() override;
    bool HasMainPlayer() override;
    bool IsMainPlayerLive() override;
    int GetMainPlayerGender() override;
    int GetMainPlayerProfession() override;
    bool GetBodyTemplateAvatar(int profession, int gender, int itemId, unsigned* number) override;
    bool GetItemAvatarText(int itemId, std::string* text) override;
    bool GetAvatarPart(int slot, int* avatarId) override;
    bool GetStateSlot(int index, bool* active, int32_t* seventh) override;
    bool GetMainPlayerTitle(std::string* title) override;
    bool PackHasItem(int container, int itemId) override;
    bool HasOpenTaskById(int taskId) override;
    bool HasOpenTaskByName(const char* text) override;
    bool GetNearestMonsterOffset(int* dx, int* dy) override;
    int GetMainPlayerAttribute(int type) override;
    void StartServerClock() override;
    int64_t GetMoney() override;
    int GetMapId() override;

private:
    GameData& game_;
};
