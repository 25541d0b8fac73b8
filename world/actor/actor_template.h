#pragma once
// Body templates: which avatar actions a body has and how the action words of
// the data map to the codes the sprite plays, its sounds and the action it
// uses when ridden. All come from "avatar/npc/_npc_.txt", read once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScriptList;

struct ActorAction {
    int32_t avatar = 0;
    int32_t code = 0;
    int32_t frameTime = 0;  // ms per frame
    int32_t blend = 1;      // companion blend
};

struct ActorSound {
    int32_t number = 0;
    char name[12] = {};  // at most 11 characters
};

class CActorTemplate {
public:
    int32_t kind = 2;  // 0 'A' bodies dressed in parts, 1 'N', 2 others
    int32_t id = 0;
    std::vector<ActorAction> actions;
    std::vector<ActorSound> sounds;
    int32_t rideAction = 0;

    const ActorAction* FindAction(int code) const;
};

// The action code of an action word (-1 for words that are no action).
int ParseActionName(const char* word);

class CActorTemplateTable {
public:
    // Reads the templates from the script file (the default path when null).
    explicit CActorTemplateTable(const char* path = nullptr);
    ~CActorTemplateTable();
    CActorTemplateTable(const CActorTemplateTable&) = delete;
    CActorTemplateTable& operator=(const CActorTemplateTable&) = delete;

    // The first template with the id; an unknown id is logged and gives the
    // first template; null only when the table is empty.
    CActorTemplate* GetActorTemplate(int id) const;
    int GetCount() const { return static_cast<int>(templates_.size()); }
    CActorTemplate* GetAt(int index) const;

    // Appends the templates of a "npc" list (for the script-file reader and tests).
    void LoadList(const ScriptList& list);

private:
    std::vector<std::unique_ptr<CActorTemplate>> templates_;
};

extern CActorTemplateTable* g_pActorTemplates;
