#pragma once
// The log of server messages that did not decode. Each drop gets its own
// line, so a second bad copy of a message is seen as well as the first, but
// a server that keeps sending them cannot fill the log: a message id has a
// few lines, the whole session a few hundred, and a last line says when
// later drops go unlogged.
#include <cstdint>
#include <map>

class DroppedMessages {
public:
    static constexpr int kLinesPerId = 8;
    static constexpr int kLinesInAll = 256;

    // Counts a dropped message and logs it while the limits allow.
    void Note(int id);
    int lines() const { return lines_; }

private:
    std::map<int, uint32_t> counts_;  // only ids that got a line: at most kLinesInAll
    int lines_ = 0;
};
