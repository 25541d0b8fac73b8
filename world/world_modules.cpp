/*
 * Keeps the current modules pointer, never null because a do-nothing object replaces null.
 */
#include "world/world_modules.h"

namespace {
WorldModules g_noModules;
WorldModules* g_modules = &g_noModules;
}  // namespace

void SetWorldModules(WorldModules* modules) { g_modules = modules ? modules : &g_noModules; }
WorldModules& Modules() { return *g_modules; }
