#pragma once
// Flowers: players send flower items to a game buddy or to themselves, the
// receiver is told and may thank the giver, and the server keeps flower
// rankings. The module queues the received notices (shown one at a time),
// keeps the last ranking and flower blocks of 90 sub 23, hands them to the
// UI as numbered events with typed arguments, and offers the ranking blocks
// as list rows 188-193.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "features/base/feature_module.h"
#include "world/world_features.h"

namespace flowers {
inline constexpr int kSub = 23;
inline constexpr int kOpOpenSend = 1, kOpSent = 2, kOpNotice = 3, kOpRank = 4, kOpFlowerData = 5, kOpBoard = 6,
                     kOpNotify = 7;
// The requests' operations: send, thank the giver, open the ranking.
inline constexpr int kReqSend = 2, kReqThank = 3, kReqRank = 4;
// The two flower items counted in the bag.
inline constexpr int kFlowerSmall = 35715, kFlowerBig = 35716, kBag = 1;
// Names travel in a 32-byte field: 31 bytes and the terminator.
inline constexpr int kNameField = 32;
// Received notices waiting to be shown; a flood past this is dropped (logged).
inline constexpr size_t kNoticesMax = 100;
// UI events.
inline constexpr int kEvSendDlg = 299, kEvRecvDlg = 300, kEvRankSelf = 301, kEvRankKind2 = 302, kEvFlowerKind1 = 303,
                     kEvFlowerOther = 304, kEvBoard = 305, kEvPending = 306, kEvNotify = 307, kEvRankOther = 308;
// A flower data block (it starts at the message's byte 1): kind, two
// (name, value) pairs with a flag between them.
inline constexpr int kBlockSize = 431, kBoardSize = 3901;
inline constexpr int kKindAt = 0, kNameAt = 1, kCountAt = 35, kFlagAt = 40, kText2At = 41, kValue2At = 75;
inline constexpr int kNameWidth = 34;  // 1..34, the count follows at 35
// Operation 6 in the message: flag at 1, text at 2 (35 bytes), value at 37.
inline constexpr int kBoardFlagAt = 1, kBoardTextAt = 2, kBoardTextWidth = 35, kBoardValueAt = 37;
// The ranking list rows: six kinds over the blocks A..F, 11 rows of 39
// bytes after the kind byte: name, 16-bit level, profession, 32-bit score.
inline constexpr int kFirstRankKind = 188, kRankKinds = 6, kRankRows = 11, kRankRow = 39, kRankFirst = 1;
inline constexpr int kRowName = 0, kRowLevel = 32, kRowProfession = 34, kRowScore = 35;
}  // namespace flowers

// A received flower (40 bytes on the wire).
struct FlowerNotice {
    int32_t valueA = 0;
    int32_t valueB = 0;
    std::string sender;
};

class FlowerMgr final : public FeatureModule, public WorldFeatures {
public:
    FlowerMgr();
    ~FlowerMgr() override;
    static FlowerMgr* Instance();

    const char* Name() const override { return "Flowers"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void TickWorld(uint32_t ms) override;
    void OnEnterWorld() override { pendingShown_ = -1; }
    void OnRunEnd() override;

    // 90 sub 23 after its sub-type byte: the operation, then its data.
    void OnMessage(const uint8_t* body, int length);

    // The script functions' work.
    void ShowSendFlowerDlg(const char* name);
    void AffardSendFlower(int a, int b, const char* receiver);
    int GetFlowerNumber() const;
    void OpenFlowerRank();
    void ThankYou(const char* giver);
    void ShowRecvFlowerDlg();
    int GetRecvFlowerListSize();

    // Fires 306 when the queue turned empty or not since the last time (and
    // once after entering the world).
    void NotifyPendingFlowers();

    bool GetListRow(int kind, int index, ListRow& row) override;

    const std::deque<FlowerNotice>& received() const { return received_; }
    const uint8_t* block(int i) const { return i >= 0 && i < flowers::kRankKinds ? blocks_[i].data() : nullptr; }

private:
    void StoreBlock(int which, const uint8_t* data, int length);

    std::deque<FlowerNotice> received_;
    // A..E (431 bytes) and F (3901 bytes); F is the sixth.
    std::array<std::array<uint8_t, flowers::kBoardSize>, flowers::kRankKinds> blocks_{};
    int pendingShown_ = -1;  // the value 306 last told, -1 none yet
};
