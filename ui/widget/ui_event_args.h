#pragma once
// Typed arguments of a UI event: numbers and texts, handed to the script
// handler as Lua values. Texts are never pasted into script source unescaped:
// ToScriptText() quotes them through EscapeScriptString.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

class UiEventArgs {
public:
    UiEventArgs() = default;
    // UiEventArgs::Of(1, 2, "text")
    template <class... T>
    static UiEventArgs Of(const T&... values) {
        UiEventArgs a;
        (a.Add(values), ...);
        return a;
    }

    UiEventArgs& Add(int value) { return AddNumber(value); }
    UiEventArgs& Add(unsigned value) { return AddNumber(value); }
    UiEventArgs& Add(long value) { return AddNumber(static_cast<double>(value)); }
    UiEventArgs& Add(double value) { return AddNumber(value); }
    // A text up to its first zero byte; null counts as "".
    UiEventArgs& Add(const char* text);
    UiEventArgs& Add(const std::string& text) { return Add(text.c_str()); }
    UiEventArgs& AddNumber(double value);
    UiEventArgs& AddText(const char* text, size_t length);

    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }
    // Pushes every value; returns how many were pushed.
    int Push(lua_State* L) const;
    // The arguments as a Lua argument list ("1,2,'a\'b'").
    std::string ToScriptText() const;

private:
    struct Item {
        bool isText = false;
        double number = 0;
        std::string text;
    };
    std::vector<Item> items_;
};
