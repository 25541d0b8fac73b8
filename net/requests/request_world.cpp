/*
 * Looks up the main player and the tick afresh on each call, so builders keep no world pointers.
 */
#include "net/requests/request_world.h"

#include "world/player/main_player.h"
#include "world/world_context.h"

CMainPlayer* RequestPlayer() { return dynamic_cast<CMainPlayer*>(World().mainPlayer); }

uint32_t RequestTick() { return World().Now(); }

void PlayerBackToAction0() {
    if (CMainPlayer* p = RequestPlayer()) p->ChangeAction(0, true);
}
