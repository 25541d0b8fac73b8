#pragma once
// Walking, facing, the three steps of a skill and pose changes (requests 5,
// 39, 15, 16 and 17).
#include <cstdint>

class MovePath;

// Points of a walk after its first that the record can carry.
inline constexpr int kMoveMaxExtraPoints = 30;
inline constexpr int kSkillMaxTargets = 16;

// With a path: kind 0 and its points; without: kind 99 at the main player's
// (or its pet's) position and facing. Nothing without a main player (or pet)
// or while input is held.
void CmdMove(int32_t sequence, const MovePath* path, bool pet);
void CmdTurn(int32_t sequence);
void CmdSkillStart(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence);
void CmdSkillStartClear();
// The ids are the actors in the skill's area around the point (at most 16).
void CmdSkillRelease(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence, int32_t rangedFlag);
void CmdSkillReleaseClear();
void CmdSkillAtPos(int32_t targetId, int32_t x, int32_t y, int32_t sequence, int32_t skill);
// Kinds 0 (stand) and 2 (sit) where the player stands; other kinds are refused.
void CmdDoAction(int32_t kind);
// Kind 5: the wing display flags.
void CmdShowFlyWing(int32_t displayFlags);
// The facing byte: the sprite's angle in degrees, halved.
uint8_t FacingByte(float degrees);
