#pragma once
// error.txt of the world-graphics table readers. Off for the whole run unless
// switched on; the calls are then free.
#include "core/log.h"  // YX_PRINTF

void ErrorLogWrite(int flag, const char* text);
void ErrorLogPrintf(int flag, const char* format, ...) YX_PRINTF(2, 3);
// For tools and tests: switch the log on, writing into folder/error.txt.
void ErrorLogEnable(bool on, const char* folder = nullptr);
