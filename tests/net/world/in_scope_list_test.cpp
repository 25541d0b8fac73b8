// The in-scope list the whole-client run covers (content/testserver/
// scenarios/in-scope.txt) follows the handler tables: every message id a
// world handler, an actor row, map entry or the feature registry takes has
// rows there, and every row names such an id; a message whose description
// picks its record by a sub-type has a row for each sub-type it describes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "net/proto/codec.h"
#include "net/world/actor_handlers.h"
#include "net/world/world_handlers.h"
#include "net/world/world_message_features.h"
#include "tests/support/test_support.h"
#include "tools/testserver/scenario_fields.h"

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

// The sub-types a server message's description gives a record of: the
// members of the union its key field (the one the test server names in its
// rows) selects. Empty when the record is not picked by that field.
std::set<int> DescribedSubTypes(int id) {
    std::set<int> subs;
    const TypeMeta meta = ServerMessageMeta(id);
    const std::string key = ScenarioKeyField(meta);
    if (key.empty()) return subs;
    int keyAt = -1;
    for (int i = 0; i < meta.EntryCount() && keyAt < 0; ++i)
        if (key == meta.Entry(i).Name()) keyAt = meta.Entry(i).Offset();
    for (int i = 0; i < meta.EntryCount(); ++i) {
        const TypeEntry e = meta.Entry(i);
        if (e.SelectSize() <= 0 || e.Select() != keyAt) continue;
        const TypeMeta cases = meta.Nested(e);
        // A member of id -1 is the raw view every sub-type shares.
        for (int j = 0; j < cases.EntryCount(); ++j)
            if (cases.Entry(j).Id() >= 0) subs.insert(cases.Entry(j).Id());
    }
    return subs;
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
}

// A handled message keyed by a sub-type has a row for every sub-type its
// description carries a record for. The security lock's (52) are the net
// client's own dialogue in every stage, played by its own suite.
TEST(InScopeList, ListsEverySubTypeADescriptionCarries) {
    const std::map<int, std::set<int>> rows = ListedRows();
    ASSERT_FALSE(rows.empty()) << "in-scope.txt is missing";
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin/ov_cs.bin").string()), 0);
    int keyed = 0;
    for (const auto& [id, listed] : rows) {
        if (id == kSecuLockInfo) continue;
        const std::set<int> subs = DescribedSubTypes(id);
        keyed += !subs.empty();
        for (int sub : subs) EXPECT_TRUE(listed.count(sub)) << "message " << id << " sub-type " << sub << " has no row";
    }
    // The family's, the feature modules' and the world's own keyed messages
    // (45, 90, 100, 106, 107, 1107, 1125, 24, 28, 30 ...) are all read.
    EXPECT_GE(keyed, 15);
    CodecRelease();
}

}  // namespace
