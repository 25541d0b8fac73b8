#pragma once
// The feature modules of the program, in their registrar order (where two
// modules bind one script name, the later binding stays), and the one hub
// that answers the seams for them.
#include <memory>
#include <span>

class FeatureModule;
class FeatureModules;
class ScriptHost;

struct FeatureEntry {
    const char* name;
    // Null while the module is still to come: its place in the order is kept.
    std::unique_ptr<FeatureModule> (*make)();
};

std::span<const FeatureEntry> FeatureTable();
// Adds a module for every built entry, in table order.
void BuildFeatureModules(FeatureModules& hub);
// The program's hub, built from the table on first use.
FeatureModules& FeatureHub();
// The game-API table, then every module's names in registrar order.
void RegisterGameScripts(ScriptHost& host);
