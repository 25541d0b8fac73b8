#pragma once
// What every map entry resets of the session state that the handlers fill
// and the requests read: the storage's open flag and pages (a storage never
// stays open across maps) and the once-per-map task list flag.
void ResetSessionStateOnMapEnter();
