#include "voice/voice_talk.h"

void DestroyVoiceTalk() {}

bool HasVoiceTalk() { return false; }
