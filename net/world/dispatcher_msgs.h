#pragma once
// Server messages with small handlers of their own: the end of a death (18),
// the jade revive's result (117), the balance query (104), the map-target
// move (110), the account safe mode (1108) and the server option (1124).
#include <cstdint>

void OnReviveNotice(const uint8_t* body, int length);
void OnJadeReviveResult(const uint8_t* body, int length);
void OnBalanceQuery(const uint8_t* body, int length);
void OnMapTargetMessage(const uint8_t* body, int length);
void OnSafeModeMessage(const uint8_t* body, int length);
void OnServerOptionMessage(const uint8_t* body, int length);
