#pragma once
// While one lives, the addresses handed to the desktop's browser are kept
// instead of opened.
#include <string>
#include <vector>

#include "core/web_pages.h"

namespace yxtest {

class RecordedUrls {
public:
    RecordedUrls() {
        Opened().clear();
        SetUrlOpener(Record);
    }
    ~RecordedUrls() { SetUrlOpener(nullptr); }
    RecordedUrls(const RecordedUrls&) = delete;
    RecordedUrls& operator=(const RecordedUrls&) = delete;
    const std::vector<std::string>& urls() const { return Opened(); }

private:
    static std::vector<std::string>& Opened() {
        static std::vector<std::string> opened;
        return opened;
    }
    static bool Record(const std::string& url) {
        Opened().push_back(url);
        return true;
    }
};

}  // namespace yxtest
