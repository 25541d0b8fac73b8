#pragma once
// The voice chat module. The client holds it but starts no session, so there
// is never a process-wide session to tear down yet.

// Stops and frees the process-wide voice session when one exists.
void DestroyVoiceTalk();
bool HasVoiceTalk();
