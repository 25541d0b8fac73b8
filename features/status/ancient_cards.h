#pragma once
// Ancient cards: the album of cards the server keeps, sent whole after every
// change (90 sub 22). The module shows it through six script names, tells
// which cards are new since the last change, writes the card tooltip (query
// type 187) and sends the operations: take off (the double-click), recycle,
// advance and add a star, the last two after checking the material carried.
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"

class CResTable;

namespace ancientcards {
inline constexpr int kSub = 22;
inline constexpr int kListSize = 502, kMaxCards = 80, kMaxSuits = 100, kCardEntry = 5, kSuitCountAt = 401,
                     kSuitsAt = 402;
inline constexpr int kOpTakeOff = 1, kOpRecycle = 2, kOpAdvance = 3, kOpAddStar = 4, kOpSuit = 5;
inline constexpr int kTooltipType = 187;
// ov_card.bin: the item-record key and the two attributes {type, percent, value}.
inline constexpr int kCardKeyAt = 23, kAttr1At = 37, kAttr2At = 51, kCardRecordMin = 57;
// ov_item.bin: name and star byte.
inline constexpr int kItemNameAt = 4, kItemNameWidth = 32, kItemStarAt = 70, kItemRecordMin = 71;
// The suit table: cards, two attribute cards, name, description.
inline constexpr int kSuitCardsAt = 4, kSuitAttr1At = 24, kSuitAttr2At = 28, kSuitNameAt = 32, kSuitDescAt = 64;
// The star and advance tables: card id, material, count.
inline constexpr int kNeedMaterialAt = 8, kNeedCountAt = 12, kNeedRecord = 16;
inline constexpr int kAdvanceSelector = 2, kStarSelector = 1, kRecycleBag = 1;
// The card level by the item-record key.
int CardLevel(int key);
// "+value" of an attribute (type, percent flag, value).
std::string AttribValueText(int type, int percent, int value);
}  // namespace ancientcards

struct AncientCardList {
    struct Card {
        int32_t id = 0;
        uint8_t slot = 0;
    };
    int cardCount = 0;
    Card cards[ancientcards::kMaxCards];
    int suitCount = 0;
    uint8_t suits[ancientcards::kMaxSuits] = {};
    // From the 502 bytes as the server sends them (counts clamped to the
    // capacities and to the bytes given).
    static AncientCardList Read(const uint8_t* data, int length);
};

class AncientCardMgr final : public FeatureModule, public TooltipSources, public WorldMessageFeatures {
public:
    AncientCardMgr();
    ~AncientCardMgr() override;

    const char* Name() const override { return "AncientCards"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // AncientCardMgr::Register: binds and takes the four tables
    void OnRunEnd() override;
    void LoadTables();

    // 90 sub 22 after its sub-type byte: op, result, the list.
    void OnMessage(const uint8_t* body, int length);
    // A first map entry: the album as the character left it, with nothing new.
    void SetInitialList(const uint8_t* list, int length);
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;
    // The card of the first entry with that album slot; -1 when none.
    int32_t FindAncientCard(int slot, bool current) const;
    bool IsNew(int slot) const { return FindAncientCard(slot, true) >= 0 && FindAncientCard(slot, false) < 0; }

    // The operations (false: refused, nothing sent).
    bool Recycle(int slot);
    bool Advance(int slot);
    bool AddStar(int slot);

    // Tooltip type 187.
    bool GetTypeText(int type, int index, std::string& out) override;
    std::string CardTooltip(int b) const;

    // Lookups.
    const uint8_t* CardRecord(int32_t cardId) const;
    const uint8_t* ItemRecord(const uint8_t* card) const;
    std::string CardName(int32_t cardId) const;

    int dialogType = 1;
    const AncientCardList& current() const { return current_; }
    const AncientCardList& previous() const { return previous_; }
    int suitRecordCount() const;
    const uint8_t* SuitRecordAt(int i) const;
    int suitRecordSize() const;

private:
    void Accept(const AncientCardList& list);
    bool CheckNeed(const CResTable* table, int32_t card, int selector) const;

    AncientCardList previous_{}, current_{};
};
