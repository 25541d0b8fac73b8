#pragma once
// Proposals, engagements, weddings and divorces: the wedding being prepared
// (id, date and hour, kind, place, escort, invitations and costs), the hour
// availability of a chosen day, the guest lists, the weddings the player is
// invited to and the love words of the last proposal. Message 1125 drives
// it; the wedding windows read it through the script functions of
// marriage_api.cpp and send the client side of 1125.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"

// The hour availability of one day as the server sends it: a result byte,
// five bytes carried, then per hour a full flag and the value shown for a
// free hour.
struct WeddingHourTable {
    static constexpr int kSize = 78, kHours = 24, kFirstHourAt = 6;
    std::array<uint8_t, kSize> bytes{};

    int8_t result() const { return static_cast<int8_t>(bytes[0]); }
    // Hours outside 0..23 read as free with value 0.
    bool full(int hour) const;
    int16_t value(int hour) const;
};

struct GuestCandidate {
    uint8_t selected = 0;
    std::string name;  // at most 31 bytes
};

// One wedding the player is invited to (68 bytes on the wire).
struct WeddingInvite {
    static constexpr int kSize = 68;
    int32_t weddingId = 0;
    std::string first, second;
    static WeddingInvite Read(const uint8_t* p);
};

// A record of ov_marrycost.bin.
struct MarryCost {
    static constexpr int kRecordSize = 340, kTextBytes = 256;
    int32_t id = 0;
    std::string category, name;
    int32_t firstPrice = 0, secondPrice = 0;
    std::string text;
};

class MarriageMgr final : public FeatureModule {
public:
    static constexpr int kMessageId = 1125;
    static constexpr int kNameBytes = 32;
    // The guest list's size: longer blocks and confirmations are cut to it.
    static constexpr int kMaxGuests = 200;
    static constexpr int kLoveWordsBytes = 256;
    static constexpr int kProposalBlockBytes = 298;
    static constexpr uint32_t kEventProposal = 1443, kEventEngaged = 1444, kEventDateSet = 1445, kEventNotice = 1307;
    static constexpr int kMusicFirst = 1000000, kMusicSecond = 1000001;
    static constexpr const char* kProposalCategory = "求婚方式";

    MarriageMgr();
    ~MarriageMgr() override;
    static MarriageMgr* Instance();

    const char* Name() const override { return "MarriageMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterMarriageFuncs

    // Server message 1125 (byte 0 the sub-type).
    void OnMarriageMsg(const uint8_t* body, int length);

    // ---- guest lists ----
    // A guest block: int16 count, then count 32-byte names (clamped to the
    // bytes given and to the list's size).
    void SetInvited(const uint8_t* block, int length);
    // The game buddies but the spouse and the names of the block.
    void BuildCandidates(const uint8_t* block, int length);
    // False for an index outside the candidates.
    bool Select(int index);
    bool Unselect(int index);
    // count 68-byte entries, clamped to the bytes given.
    void SetInvites(int count, const uint8_t* entries, int length);
    const std::vector<std::string>& invited() const { return invited_; }
    const std::vector<GuestCandidate>& candidates() const { return candidates_; }
    const std::vector<WeddingInvite>& invites() const { return invites_; }
    int SelectedCount() const;

    // ---- state ----
    int32_t serverTime() const { return serverTime_; }
    void setServerTime(int32_t t) { serverTime_ = t; }
    int32_t weddingTime() const { return weddingTime_; }
    void setWeddingTime(int32_t t) { weddingTime_ = t; }
    int32_t weddingId() const { return weddingId_; }
    const WeddingHourTable& hourTable() const { return hours_; }
    uint8_t kind() const { return kind_; }
    int32_t placeId() const { return placeId_; }
    int32_t escortMethod() const { return escortMethod_; }
    int32_t escortCount() const { return escortCount_; }
    const std::string& loveWords() const { return loveWords_; }
    int32_t commonInvitations() const { return commonInvitations_; }
    int32_t totalCost() const { return totalCost_; }
    int32_t jadeCost() const { return jadeCost_; }
    // SetMarriageInfo of the scripts.
    void SetInfo(uint8_t kind, int32_t placeId, int32_t common, int32_t cost, int32_t jade);

    // ---- ov_marrycost.bin ----
    const std::vector<MarryCost>& costs() const { return costs_; }
    const MarryCost* FindCost(int32_t id) const;
    const MarryCost* FindCost(const std::string& category, const std::string& name) const;
    // The id of the first record with that name (and category when given); 0 when none.
    int32_t CostIdByName(const std::string& name) const;
    int32_t CostIdByName(const std::string& category, const std::string& name) const;
    // Loads the table again (tests write their own).
    void LoadTable();

private:
    void OnHourTable(const uint8_t* body, int length);
    void OnServerAction(const uint8_t* body, int length);
    void OnProposal(const uint8_t* body, int length);
    void OnWeddingMusic(int music);
    void OnWeddingOver();
    void OnParting(int kind, const std::string& name);

    std::vector<MarryCost> costs_;
    int32_t serverTime_ = 0;
    int32_t weddingTime_ = 0;
    int32_t weddingId_ = 0;
    WeddingHourTable hours_;
    uint8_t kind_ = 0;
    int32_t placeId_ = 0;
    int32_t escortMethod_ = 0;
    int32_t escortCount_ = 0;
    std::string loveWords_;
    int32_t commonInvitations_ = 0, totalCost_ = 0, jadeCost_ = 0;
    std::vector<std::string> invited_;
    std::vector<GuestCandidate> candidates_;
    std::vector<WeddingInvite> invites_;
};

// The client side of message 1125, each in its layout.
namespace marriage {
void SendPropose(const std::string& first, const std::string& second, int32_t methodId, const std::string& words);
void SendAcceptProposal(int32_t proposalId, const std::string& proposer, int32_t answer);
void SendOpenAccept(int32_t first, int32_t second);
void SendAskHours(int32_t time);
void SendPrepareOne(int32_t weddingId, int32_t time, int32_t choice);
void SendPrepareTwo(int32_t weddingId, int32_t time, uint8_t kind, int32_t placeId, int32_t common);
// 27, 33, 37, 39 and 52: the sub and a wedding id.
void SendWeddingId(int sub, int32_t weddingId);
// At most kMaxGuests names; the count sent is the names written.
int SendGuestList(int32_t weddingId, int32_t value, const std::vector<std::string>& names);
void SendRemoveGuest(int32_t weddingId, const std::string& name);
void SendRefuse(int32_t weddingId, int32_t value);
void SendPlayerName(const std::string& name);
}  // namespace marriage

// Binds the marriage script names (marriage_api.cpp).
void RegisterMarriageFuncs(ScriptHost& host);
