#pragma once
// The game master's help: command classes read from res\gmcommand.lua. The
// file defines a list `gmcommand` of {classname, num} and, per class, a
// global named like the class: a list of {cmd, desc}.
#include <functional>
#include <string>
#include <vector>

class ScriptHost;
class ScriptList;

struct GmCommandEntry {
    static constexpr size_t kCommandBytes = 127, kDescBytes = 511;
    std::string command, desc;
};

struct GmCommandClass {
    static constexpr size_t kNameBytes = 127;
    static constexpr int kMaxCommands = 50;  // what a class holds; more are ignored
    std::string name;
    int num = 0;  // how many commands "//help <class>" lists
    std::vector<GmCommandEntry> commands;
    // The commands "//help <class>" shows: min(num, commands read).
    int ShownCount() const;
};

class GmCommandList {
public:
    // Reads the classes from the `gmcommand` list; classOf gives a class's
    // own list (null when the file has none).
    void Load(const ScriptList& classes, const std::function<const ScriptList*(const std::string&)>& classOf);
    // Runs the file (or the text) in a script state of its own and loads
    // from its globals.
    void LoadFile(const char* path);
    void LoadText(const char* text);
    // At least one command entry was read.
    bool loaded() const { return loaded_; }
    const std::vector<GmCommandClass>& classes() const { return classes_; }
    const GmCommandClass* Find(const std::string& name) const;

private:
    void LoadGlobals(ScriptHost& host);
    std::vector<GmCommandClass> classes_;
    bool loaded_ = false;
};

// The client's one list, loaded on the first "//help".
GmCommandList& GmCommands();
