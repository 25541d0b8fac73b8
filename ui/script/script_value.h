#pragma once
// The value tree: a copy of a Lua value (numbers, strings, lists, keyed
// tables) that outlives the script state it came from. Each node carries a
// name so it can be read from and written back to a global of that name.
// Failures never throw or log: a node reports them through Failed().
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/script/script_host.h"

struct lua_State;

class ScriptValue {
public:
    // Nesting deeper than this is not read or written (the walk ends there
    // and the node is marked failed); so are tables that contain themselves.
    static constexpr int kMaxDepth = 100;

    explicit ScriptValue(const char* name);
    virtual ~ScriptValue() = default;
    ScriptValue(const ScriptValue&) = delete;
    ScriptValue& operator=(const ScriptValue&) = delete;

    virtual int GetType() const = 0;
    // Reads the global named by GetName() into this node.
    virtual void ReadGlobal(ScriptHost& host);
    // Writes this node to the global of its name; the existing global must be
    // of the same kind (a table for lists and tables), else the node fails.
    virtual void WriteGlobal(ScriptHost& host) = 0;
    // Reads the value on top of the host's stack (it stays there).
    void ReadFromStack(ScriptHost& host);
    // Scalars push their value; lists and tables fill the table on top.
    void PushToStack(ScriptHost& host);

    const std::string& GetName() const { return name_; }
    bool Failed() const { return failed_; }

    // The walk state of one read: depth and the tables on the current path.
    struct ReadContext {
        int depth = 0;
        std::vector<const void*> path;
    };
    virtual void Read(lua_State* L, ReadContext& ctx) = 0;
    virtual void Push(lua_State* L, int depth) = 0;

protected:
    void SetFailed(bool failed) { failed_ = failed; }

private:
    std::string name_;
    bool failed_ = false;
};

class ScriptNumber : public ScriptValue {
public:
    explicit ScriptNumber(const char* name, double value = 0) : ScriptValue(name), value_(value) {}
    int GetType() const override { return ScriptHost::kTypeNumber; }
    void WriteGlobal(ScriptHost& host) override;
    void Read(lua_State* L, ReadContext& ctx) override;
    void Push(lua_State* L, int depth) override;

    double GetNumber() const { return value_; }
    float GetFloat() const;
    int32_t GetInt() const;
    void SetNumber(double v) { value_ = v; }

private:
    double value_;
};

class ScriptString : public ScriptValue {
public:
    explicit ScriptString(const char* name, const char* text = nullptr)
        : ScriptValue(name), text_(text ? text : "") {}
    int GetType() const override { return ScriptHost::kTypeString; }
    void WriteGlobal(ScriptHost& host) override;
    void Read(lua_State* L, ReadContext& ctx) override;
    void Push(lua_State* L, int depth) override;

    const std::string& GetString() const { return text_; }

private:
    std::string text_;
};

class ScriptNil : public ScriptValue {
public:
    explicit ScriptNil(const char* name) : ScriptValue(name) {}
    int GetType() const override { return ScriptHost::kTypeFunction; }
    void WriteGlobal(ScriptHost&) override {}
    void Read(lua_State* L, ReadContext& ctx) override;
    void Push(lua_State*, int) override {}
};

class ScriptList : public ScriptValue {
public:
    explicit ScriptList(const char* name) : ScriptValue(name) {}
    int GetType() const override { return ScriptHost::kTypeList; }
    void ReadGlobal(ScriptHost& host) override;
    void WriteGlobal(ScriptHost& host) override;
    void Read(lua_State* L, ReadContext& ctx) override;
    void Push(lua_State* L, int depth) override;

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Item by index from 0; null beyond the count.
    const ScriptValue* GetAt(int index) const;
    // Items as numbers: a missing item or one that is no number reads as 0.
    void GetIntPair(int& a, int& b) const;
    void GetQuad(int& a, int& b, int& c, int& d) const;
    // Items 0..2 as red, green, blue; item 3 as alpha when there are exactly
    // four items, else 255. Returned as 0xAARRGGBB.
    uint32_t GetColor() const;
    // The first min(count, capacity) items; 0 when the array is null.
    int GetStrings(std::string* out, int capacity) const;
    int GetInts(int* out, int capacity) const;
    int GetFloats(float* out, int capacity) const;
    // Takes ownership.
    void Append(std::unique_ptr<ScriptValue> item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<ScriptValue>> items_;
};

class ScriptTable : public ScriptValue {
public:
    // Children ordered by the bytes of their names (unsigned, shorter first).
    using Children = std::map<std::string, std::unique_ptr<ScriptValue>>;

    explicit ScriptTable(const char* name) : ScriptValue(name) {}
    int GetType() const override { return ScriptHost::kTypeTable; }
    void ReadGlobal(ScriptHost& host) override;
    void WriteGlobal(ScriptHost& host) override;
    void Read(lua_State* L, ReadContext& ctx) override;
    void Push(lua_State* L, int depth) override;

    const ScriptValue* Get(const char* name) const;
    const Children& GetChildren() const { return children_; }
    int GetCount() const { return static_cast<int>(children_.size()); }
    // One iteration cursor per table.
    void First() { cursor_ = children_.begin(); }
    bool Next(std::string& name, const ScriptValue*& node);

    // Checked lookups: a missing child, or one of the wrong kind, gives the
    // default. Numbers read numeric texts as Lua does; texts read numbers.
    bool GetNumberOf(const char* name, double& out) const;
    int32_t GetIntOf(const char* name, int32_t def = 0) const;
    double GetDoubleOf(const char* name, double def = 0) const;
    std::string GetStringOf(const char* name, const std::string& def = "") const;

    // Takes ownership; replaces a child of the same name.
    void Set(std::unique_ptr<ScriptValue> child);
    void Clear() { children_.clear(); cursor_ = children_.end(); }

private:
    Children children_;
    Children::const_iterator cursor_ = children_.end();
};

// The number a node stands for: a number, or a text Lua would read as one.
bool ScriptValueToNumber(const ScriptValue* node, double& out);
// The text of a node: a string, or a number in Lua's notation; else false.
bool ScriptValueToString(const ScriptValue* node, std::string& out);

// Reads a value by dotted path ("UI.children.gameui"); null when a segment
// before the last is no table, when the value is nil or of no tree type, or
// when the read fails. The node is named with the whole path.
std::unique_ptr<ScriptValue> ReadScriptPath(ScriptHost& host, const char* path);

// Runs a script file in a host of its own and reads each node from the global
// of its name. True when the file ran (a missing file runs as empty); each
// node reports a missing or mismatched global through Failed().
bool LoadScriptGlobal(const char* path, ScriptValue* a, ScriptValue* b = nullptr, ScriptValue* c = nullptr,
                      ScriptValue* d = nullptr);
bool LoadScriptGlobalFromText(const char* text, ScriptValue* a, ScriptValue* b = nullptr,
                              ScriptValue* c = nullptr, ScriptValue* d = nullptr);
