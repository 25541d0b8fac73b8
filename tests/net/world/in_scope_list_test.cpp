// The in-scope list the whole-client run covers (content/testserver/
// scenarios/in-scope.txt) follows the handler tables: every message id a
// world handler, an actor row, map entry or the feature registry takes has
// rows there, and every row names such an id (for 45 and 90, a sub-type
// that is the world's or a feature's).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "net/world/actor_handlers.h"
#include "net/world/world_handlers.h"
#include "net/world/world_message_features.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kMapEnter = 2;
// The real-name notice is the connection's own handler: it comes on the
// log-in road and in the world alike.
constexpr int kRealName = 1115;
constexpr int kSecuLockInfo = 52, kSecuLockMessage = 53;
constexpr int kIds = 1126;

// id -> the sub-types its rows name (-1: a row without one).
std::map<int, std::set<int>> ListedRows() {
    std::map<int, std::set<int>> rows;
    std::istringstream in(yxtest::ReadFile(yxtest::SourceDir() / "content/testserver/scenarios/in-scope.txt"));
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        int id = -1;
        std::string field;
        if (!(words >> id)) continue;
        int sub = -1;
        if (words >> field && field.find('=') != std::string::npos) sub = std::stoi(field.substr(field.find('=') + 1));
        rows[id].insert(sub);
    }
    return rows;
}

bool HasActorRow(int id) {
    for (const ServerMessageRow& r : ActorMessageRows())
        if (r.id == id) return true;
    return false;
}

TEST(InScopeList, FollowsTheHandlerTables) {
    const std::map<int, std::set<int>> rows = ListedRows();
    ASSERT_FALSE(rows.empty()) << "in-scope.txt is missing";
    for (int id = 0; id < kIds; ++id) {
        // 52 and 53 (the security lock) are the net client's own in every stage.
        const bool handled = id == kMapEnter || id == kRealName || id == kSecuLockInfo || id == kSecuLockMessage ||
                             WorldMessageHandler(id) || HasActorRow(id) || IsFeatureServerMessage(id);
        EXPECT_EQ(handled, rows.count(id) == 1) << "message " << id << (handled ? " has no row" : " has no handler");
    }
    // Every sub-type of 90 the feature registry takes is listed; 45 is the
    // stash (18) and the feature modules' (any other).
    ASSERT_TRUE(rows.count(90) && rows.count(45));
    for (int sub = 0; sub < 256; ++sub)
        if (IsFeatureServerSubMessage(90, sub)) {
            EXPECT_TRUE(rows.at(90).count(sub)) << "90 sub " << sub;
        }
    EXPECT_TRUE(rows.at(45).count(18)) << "the family stash";
    EXPECT_GE(rows.at(45).size(), 2u) << "a feature sub-type of 45";
}

}  // namespace
