/*
 * Holds the current world context through a pointer that stays non-null, because installing null
 * puts back the built-in default.
 */
#include "world/world_context.h"

#include "platform/clock.h"

namespace {
WorldContext g_defaultContext;
WorldContext* g_context = &g_defaultContext;
}  // namespace

uint32_t WorldContext::Now() const { return clock ? clock() : platform::NowMs(); }

WorldContext& World() { return *g_context; }

void SetWorldContext(WorldContext* context) { g_context = context ? context : &g_defaultContext; }
