#pragma once
// Records the typed UI events fired while it lives (through SetUiEventTap),
// as "index:arguments" with the arguments as the page gets them: numbers
// bare, texts quoted ("174:0,1", "208:'a'").
#include <string>
#include <vector>

#include "ui/widget/ui_event_tap.h"

class UiEventRecord {
public:
    UiEventRecord() {
        current_ = this;
        SetUiEventTap([](int index, const UiEventArgs& args) {
            if (current_) current_->fired_.push_back(std::to_string(index) + ":" + args.ToScriptText());
        });
    }
    ~UiEventRecord() {
        SetUiEventTap(nullptr);
        current_ = nullptr;
    }
    UiEventRecord(const UiEventRecord&) = delete;
    UiEventRecord& operator=(const UiEventRecord&) = delete;

    // The arguments of every firing of one event, in order.
    std::vector<std::string> Of(int index) const {
        std::vector<std::string> out;
        const std::string prefix = std::to_string(index) + ":";
        for (const std::string& e : fired_)
            if (e.starts_with(prefix)) out.push_back(e.substr(prefix.size()));
        return out;
    }
    void Clear() { fired_.clear(); }

private:
    static inline UiEventRecord* current_ = nullptr;
    std::vector<std::string> fired_;
};
