#pragma once
// The server messages of actors, NPC interaction and map entry: one row per
// message id with its handler and the smallest record it reads. The network
// client puts the rows into its dispatch table.
#include <cstdint>
#include <span>


using ServerMessageHandler = void (*)(const uint8_t* body, int length);
struct ServerMessageRow {
    int id;
    ServerMessageHandler handler;
    int minimumRecord;
};
std::span<const ServerMessageRow> ActorMessageRows();

// The handlers (bodies zero-padded to their minimum record by the pump).
void OnActorAppear(const uint8_t* body, int length);            // 4
void OnSelfMove(const uint8_t* body, int length);               // 5
void OnOtherActorMove(const uint8_t* body, int length);         // 6
void OnActorDisappear(const uint8_t* body, int length);         // 7
void OnActorCast(const uint8_t* body, int length);              // 15
void OnSkillResult(const uint8_t* body, int length);            // 16
void OnActorStateChange(const uint8_t* body, int length);       // 17
void OnNpcDialog(const uint8_t* body, int length);              // 22
void OnNpcService(const uint8_t* body, int length);             // 26
void OnActorDash(const uint8_t* body, int length);              // 39
void OnActorActionChange(const uint8_t* body, int length);      // 40
void OnTeamMemberValue(const uint8_t* body, int length);        // 41
void OnActorFlag(const uint8_t* body, int length);              // 113
void OnActorTimer(const uint8_t* body, int length);             // 114
void OnPreviewAvatar(const uint8_t* body, int length);          // 115

// One hit entry of a skill result: {u8 kind, i32 value}.
class Actor;
class AvatarSprite;
// The outfit preview: one equipment kind's item on the preview avatar (the
// clothes choose its body; kinds 0, 1, 3, 4, 9 show a part; 0..17 only).
int EquipKindToAvatarPart(int kind);
void SetPreviewAvatarPart(AvatarSprite& preview, int kind, int32_t itemId, int gender);
void ShowHitNumbers(const uint8_t* hit, int result, Actor* target, int skillId, Actor* attacker, int index);
