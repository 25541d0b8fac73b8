#include "world/game_data.h"

#include "app/core/log.h"

GameData* g_pGameData = nullptr;

GameData::GameData() {}

GameData::~GameData() { LogMessage("GameData destroyed"); }

void GameData::Update() { ++frames_; }

void GameData::Draw() {}
