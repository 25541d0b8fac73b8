#pragma once
// Name colours and head-text helpers of the actor drawing.
#include <cstdint>

class Actor;
class IHudTextHook;
class NpcActor;
class SpriteImage;

constexpr uint32_t kNameWhite = 0xFFFFFFFFu;
constexpr uint32_t kNameBlack = 0xFF000000u;
constexpr uint32_t kNameGrey = 0xFFBDB3B3u;
constexpr uint32_t kNameGreen = 0xFF4DC50Bu;
constexpr uint32_t kNameYellow = 0xFFECD721u;
constexpr uint32_t kNameMagenta = 0xFFF612C8u;
constexpr uint32_t kNameOrange = 0xFFFD5B14u;
constexpr uint32_t kNameCampBlue = 0xFF0000DCu;

// A monster's name colour by its level against the player's (bands of -10,
// -1, +2 and +9), then by the camps when both are positive.
uint32_t MonsterNameColor(int playerLevel, int monsterLevel, int battleCamp, int monsterCamp, bool campBattle);

// Whether an actor's name line is shown this frame.
bool ActorNameShown(Actor& actor);

// The main player's switch of the texts above its head (a wedding's
// follower hides its own); on until switched off.
void ShowMainPlayerHeadTexts(bool on);
bool MainPlayerHeadTextsShown();

// The role settings that switch player and monster names on.
enum RoleNameSetting { kRolePlayerNames = 12, kRoleMonsterNames = 16 };
bool RoleShowsNames(RoleNameSetting which);

// Queues a line twice: a shadow one pixel right and down (carrying the hook),
// then the line in its colour. A line that cannot reach the display queues
// only its hook, with no text, so the hook still runs in its turn.
void QueueShadowedText(const char* text, int x, int y, unsigned flags, int width, int height, uint32_t colour,
                       IHudTextHook* shadowHook = nullptr, uint32_t shadowColour = kNameBlack);

// An NPC's countdown line under its name, while one runs.
void QueueNpcCountdown(NpcActor& npc);

// Draws frame 0 of a bar picture centred at a screen point, then the fill
// frame clipped to `percent` of its width through the display's clip stack.
void DrawClippedBar(const char* picture, int fillFrame, int percent, int screenX, int screenY);
// The same with the picture already found (the effect manager's cached
// image of that name, null when there is none).
SpriteImage* BarPicture(const char* picture);
void DrawClippedBar(SpriteImage* picture, int fillFrame, int percent, int screenX, int screenY);
// Whether that bar may put a pixel on the display: false only when its
// picture is known to lie wholly off the display.
bool ClippedBarMayShow(SpriteImage* picture, int screenX, int screenY);
