// Names the key-edit widget shows for virtual-key codes.
#include "ui/core/ui_settings.h"

// Built from literals alone, so it is ready before any constructor of a static object runs and
// UiSettings can copy it into its map at any time. A repeated code would let the later row win.
const KeyNameRow kKeyNameTable[] = {
    {1, "Mouse L"},    {2, "Mouse R"},   {8, "Back"},      {9, "Tab"},       {13, "Enter"},
    {16, "Shift"},     {17, "Ctrl"},     {18, "Alt"},      {19, "Pause"},    {20, "Caps Lock"},
    {32, "Space"},     {33, "PageUp"},   {34, "PageDn"},   {35, "End"},      {36, "Home"},
    {37, "Left"},      {38, "Up"},       {39, "Right"},    {40, "Down"},     {45, "Insert"},
    {46, "Delete"},
    {96, "Numpad0"},   {97, "Numpad1"},  {98, "Numpad2"},  {99, "Numpad3"},  {100, "Numpad4"},
    {101, "Numpad5"},  {102, "Numpad6"}, {103, "Numpad7"}, {104, "Numpad8"}, {105, "Numpad9"},
    {106, "Numpad*"},  {107, "Numpad+"}, {109, "Numpad-"}, {110, "Numpad."}, {111, "Numpad/"},
    {112, "F1"},       {113, "F2"},      {114, "F3"},      {115, "F4"},      {116, "F5"},
    {117, "F6"},       {118, "F7"},      {119, "F8"},      {120, "F9"},      {121, "F10"},
    {122, "F11"},      {123, "F12"},
};
// Has to stay beside the table, because the header declares the array without a bound and sizeof
// works only here.
const int kKeyNameCount = static_cast<int>(sizeof kKeyNameTable / sizeof kKeyNameTable[0]);

// A value left out would silently become 0.
const uint32_t kDefaultWidgetColors[kDefaultWidgetColorCount] = {
    0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0xFF000000, 0xFF0000FF,
};
