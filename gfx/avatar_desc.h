#pragma once
// Avatar description files: per part kind, action, direction column and
// frame a depth by which the parts of a dressed sprite are reordered, and
// for the body the frames that release a spell and play its sound. Read once
// at start-up into tables every avatar sprite reads.
#include <cstddef>
#include <cstdint>

constexpr int kAvatarPartKinds = 15;
constexpr int kAvatarActions = 15;
constexpr int kAvatarDescColumns = 8;
constexpr int kAvatarDescActions = 13;  // stand .. ride have sections
constexpr int kAvatarDepthValues = 99;

struct AvatarDepthList {
    int count = 0;
    int values[kAvatarDepthValues] = {};
};

struct AvatarFrameEvents {
    int magicFrame = 0;  // 0-based; -1 when the section has no magic_frame
    int soundFrame = 0;
};

struct AvatarDescription {
    // [part kind][action][column]
    AvatarDepthList depth[kAvatarPartKinds][kAvatarActions][kAvatarDescColumns];
    AvatarFrameEvents events[kAvatarDescActions];
};

// Index 1 the plain tables (gender 1), index 0 the "g" tables (gender 0).
AvatarDescription& GetAvatarDescription(int gender);

// Zeroes the tables and reads "avatar\<part file>" for each part kind whose
// file exists.
void LoadAvatarDescriptions();
// Reads one description file into the tables of part kind k; false when it
// cannot be read.
bool ParseAvatarDescription(int k, const char* path);
// The same from text (tests and fuzzing).
void ParseAvatarDescriptionText(int k, const char* text, size_t size);

// Description column of a facing index 0..7.
int AvatarDescColumn(int facing);
// Depth of a part in one frame; 0 beyond the list or outside the tables.
int AvatarPartDepth(int part, int action, int facing, int frame, int gender);
// Stable ascending sort of the drawing order by depth; absent parts count 0.
void SortPartsByDepth(int order[15], int action, int facing, int frame, const bool present[15], int gender);
// 0 at the action's magic frame, 1 at its sound frame, else 0xFFFF.
int AvatarFrameEvent(int action, int frame, int gender);
