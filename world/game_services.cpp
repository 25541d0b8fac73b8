/*
 * Fallbacks for a program that overrides none of these services: the tick is real, while the rest
 * do nothing beyond logging and report failure where they return a value.
 */
#include "world/game_services.h"

#include "core/log.h"
#include "platform/clock.h"

uint32_t GameServices::GetTick() { return platform::NowMs(); }

void GameServices::Quit(int code) { LogError("Quit(%d) not available", code); }

void GameServices::PlaySound(int) { LogError("PlaySound not available"); }

bool GameServices::NetClientInit() {
    LogError("NetClientInit not available");
    return false;
}

void GameServices::NetClientRelease() {}

void GameServices::SendLogout(int) { LogError("CmdLogout not available"); }

void GameServices::StartDirServerThread(int) { LogError("StartDirServerThread not available"); }

void GameServices::PlayMusic(int, int, int) { LogError("sound not available"); }

// Shares its log text with PlayMusic, so one entry covers both.
int GameServices::PlaySound(int, int, float) {
    LogError("sound not available");
    return -1;
}
