/*
 * Keeps a process-wide table that maps an answer code and sub-kind to one handler; claims fill it,
 * and a lookup falls back from the exact row to the code's catch-all row.
 */
#include "world/box_answers.h"

#include <map>
#include <utility>

#include "core/log.h"

namespace {
// Built on the first call, so a claim made while another unit's statics are being initialised
// still finds a constructed map.
std::map<std::pair<int32_t, int32_t>, BoxAnswerHandler>& Rows() {
    static std::map<std::pair<int32_t, int32_t>, BoxAnswerHandler> rows;
    return rows;
}
}  // namespace

bool ClaimBoxAnswer(int32_t code, int32_t sub, BoxAnswerHandler handler) {
    if (!handler) return false;
    auto [it, added] = Rows().emplace(std::make_pair(code, sub), handler);
    if (!added && it->second != handler) {
        LogError("ClaimBoxAnswer: row %d/%d already claimed; refused", code, sub);
        return false;
    }
    return true;
}

void ReleaseBoxAnswer(int32_t code, int32_t sub, BoxAnswerHandler handler) {
    auto it = Rows().find({code, sub});
    if (it != Rows().end() && it->second == handler) Rows().erase(it);
}

BoxAnswerHandler FindBoxAnswer(int32_t code, int32_t sub) {
    auto it = Rows().find({code, sub});
    if (it != Rows().end()) return it->second;
    it = Rows().find({code, kAnyBoxSub});
    return it != Rows().end() ? it->second : nullptr;
}

void ClearBoxAnswers() { Rows().clear(); }
