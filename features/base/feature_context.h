#pragma once
// What the feature modules read of the running game: the display, the
// device tick and the screen size, the script host, and the two ways they
// reach the UI script: a formatted script text (RunScriptFormat, for texts
// that carry only numbers) and a typed call of a script function by its
// dotted path, whose texts reach the script as values.
#include <cstdint>

#include "core/log.h"

class IDisplay;
class ScriptHost;
class UiEventArgs;

IDisplay* FeatureDisplay();           // null without a game data or display
uint32_t FeatureTick();               // the device tick (ms)
void FeatureScreenSize(int& width, int& height);
ScriptHost* FeatureScript();          // null without a game data

// Formats into 1024 bytes (cut when longer) and runs the text in the game
// data's script host. Only numbers may be formatted in: texts from the
// server or players go through CallScriptPath.
void RunScriptFormat(const char* format, ...) YX_PRINTF(1, 2);
// Calls the function at the dotted path ("UI.children.gameui.SetDivineRes")
// with the arguments; false (logged once per path) when the path is not a
// function or the call fails.
bool CallScriptPath(const char* path, const UiEventArgs& args);
