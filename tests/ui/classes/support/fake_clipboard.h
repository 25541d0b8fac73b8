#pragma once
// A clipboard the edits copy to and paste from in memory; `available` false
// makes reading it fail.
#include <string>

#include "ui/classes/edit_text.h"

namespace uitest {

class FakeClipboard : public edittext::Clipboard {
public:
    bool Set(const std::string& t) override {
        text = t;
        return true;
    }
    bool Get(std::string& t) override {
        t = text;
        return available;
    }
    std::string text;
    bool available = true;
};

}  // namespace uitest
