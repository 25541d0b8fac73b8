#pragma once
// The answers of the game data's modal message box. A box carries what it
// asked about (BoxContext); the unit that asked claims its rows (answer code
// and sub-kind) and gets the answer with that context. Rows nobody claimed
// are the game data's own or are logged once as not available.
#include <cstdint>
#include <string>

// An item a box asks about: its place (container -1: none) and its id. The
// game data re-checks it before the owner acts: a moved item sends nothing.
struct BoxItemPlace {
    int32_t container = -1;
    int32_t slot = -1;
};

struct BoxContext {
    BoxItemPlace place;
    int32_t itemId = 0;
    int32_t id = 0;     // the owner's own id (an offer, a mail ...)
    int32_t value = 0;
    int32_t amount = 0;  // how many of the item the answer acts on
    int32_t x = 0, y = 0;  // a map point (where a discard lands)
    std::string text;   // a name the answer needs (the inviter ...)
};

using BoxAnswerHandler = void (*)(bool yes, const BoxContext& context);

inline constexpr int32_t kAnyBoxSub = -1;

// Claims a row (sub kAnyBoxSub: every sub-kind of the code without a row of
// its own). A second claim of a row is refused and logged; the same handler
// again is harmless.
bool ClaimBoxAnswer(int32_t code, int32_t sub, BoxAnswerHandler handler);
// Gives a row back (only its own handler can).
void ReleaseBoxAnswer(int32_t code, int32_t sub, BoxAnswerHandler handler);
// The row's handler, then the code's kAnyBoxSub handler; null when neither.
BoxAnswerHandler FindBoxAnswer(int32_t code, int32_t sub);
void ClearBoxAnswers();  // tests
