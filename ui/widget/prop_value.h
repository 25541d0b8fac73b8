#pragma once
// A widget property value exchanged between game code, the script API and
// widgets: ids 0-222 and 300-304 travel in value (index picks a component),
// 400-502 in text.
#include <cstdint>
#include <string>

struct PropValue {
    PropValue() = default;
    PropValue(int32_t id, int32_t index, double value, const char* text)
        : id(id), index(index), value(value), text(text ? text : "") {}

    int32_t id = 0;
    int32_t index = 0;
    double value = 0;
    std::string text;
};
