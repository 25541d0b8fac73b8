#pragma once
// Checks that UI event arguments survive as script text: the values the
// handler gets (pushed as Lua values) equal what a bare Lua state evaluates
// from "return <argument text>", and that evaluation sets no global (a
// sentinel stays nil). Used by the hostile-text tests and fuzz targets.
#include <string>
#include <vector>

#include "ui/widget/ui_event_args.h"

struct SandboxValue {
    bool isText = false;
    double number = 0;
    std::string text;
    bool operator==(const SandboxValue& o) const {
        return isText == o.isText && (isText ? text == o.text : number == o.number);
    }
};

// The argument values as the handler receives them.
std::vector<SandboxValue> PushedValues(const UiEventArgs& args);
// Evaluates "return <text>" in a bare state; false (with why) when it does
// not parse, fails, or touches the sentinel global.
bool EvaluateArgText(const std::string& argText, std::vector<SandboxValue>& out, std::string& why);
// Both of the above agree: the text gives exactly the values.
bool ArgsRoundTrip(const UiEventArgs& args, std::string& why);
