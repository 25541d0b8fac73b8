#pragma once
// A widget property value exchanged between game code, the script API and
// widgets: ids 0-222 and 300-304 travel in value (index picks a component),
// 400-502 in text.
#include <cstdint>
#include <string>

struct PropValue {
    PropValue() = default;
    PropValue(int32_t propId, int32_t propIndex, double propValue, const char* propText)
        : id(propId), index(propIndex), value(propValue), text(propText ? propText : "") {}

    int32_t id = 0;
    int32_t index = 0;
    double value = 0;
    std::string text;
};
