/*
 * Collects event arguments in order, as number or text items, and hands them to a script in one of
 * two forms: values on the Lua stack, or a piece of Lua source separated by commas. Both forms
 * walk the same list, so the handler receives the arguments in the order they were added.
 */
#include "ui/widget/ui_event_args.h"

#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/text_util.h"
#include "ui/script/script_number.h"

UiEventArgs& UiEventArgs::Add(const char* text) {
    if (!text) text = "";
    return AddText(text, std::strlen(text));
}

UiEventArgs& UiEventArgs::AddNumber(double value) {
    Item item;
    item.number = value;
    items_.push_back(std::move(item));
    return *this;
}

UiEventArgs& UiEventArgs::AddText(const char* text, size_t length) {
    Item item;
    item.isText = true;
    // Script texts end at their first zero byte, as the quoted form does.
    size_t n = text ? strnlen(text, length) : 0;
    // The bounded scan means text needs no terminator within length bytes; a null text gives n = 0
    // and still adds an item, so later arguments keep their positions.
    item.text.assign(text ? text : "", n);
    items_.push_back(std::move(item));
    return *this;
}

int UiEventArgs::Push(lua_State* L) const {
    lua_checkstack(L, static_cast<int>(items_.size()) + 2);
    for (const Item& item : items_) {
        if (item.isText)
            lua_pushlstring(L, item.text.data(), item.text.size());
        else
            lua_pushnumber(L, item.number);
    }
    return static_cast<int>(items_.size());
}

std::string UiEventArgs::ToScriptText() const {
    std::string out;
    std::vector<char> buffer;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        const Item& item = items_[i];
        if (!item.isText) {
            out += ScriptNumberText(item.number);
            continue;
        }
        // Every byte at most doubles; three more for the terminator and slack.
        buffer.assign(item.text.size() * 2 + 4, 0);
        EscapeScriptString(buffer.data(), static_cast<int>(buffer.size()), item.text.c_str());
        out += '\'';
        out += buffer.data();
        out += '\'';
    }
    return out;
}
