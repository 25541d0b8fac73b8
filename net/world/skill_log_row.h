#pragma once
// skill.log's rows: a skill result of the main player, with the skill's
// values, the player's and each hit target's, for the test accounts only.
struct FightLogEntry;
class CMainPlayer;

// Writes the row of a skill result (its targets as the fight log read them)
// when the logged-in account is one of the logged test accounts and the
// skill is not the plain blow (id 0). True when a row was written.
bool WriteSkillLogRow(const CMainPlayer& player, const FightLogEntry& result);
