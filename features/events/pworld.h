#pragma once
// Instanced dungeons (pworlds): the ranking block the ranking window reads,
// and, inside a defence instance, its record of ov_pworlddefend.bin with the
// waves, the elapsed time, the countdown to the next wave, the members'
// values, the automatic revive countdown and the time lines drawn each frame.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class IDisplay;

class PWorldMgr final : public FeatureModule,
                        public WorldFeatures,
                        public WorldMessageFeatures,
                        public TooltipSources {
public:
    static constexpr int kRankingSize = 2716, kRankingCountAt = 5, kRankingEntriesAt = 6, kRankingEntrySize = 271,
                         kMaxRankingEntries = 10;
    // One ranking entry: a member count, five members {name, level,
    // profession, family}, then grade, value, seconds, score and date.
    static constexpr int kEntryMembers = 5, kMemberAt = 1, kMemberSize = 51, kMemberName = 24, kMemberFamily = 24;
    static constexpr int kEntryGradeAt = 256, kEntryValueAt = 257, kEntrySecondsAt = 258, kEntryScoreAt = 262,
                         kEntryYearAt = 264, kEntryMonthAt = 266, kEntryDayAt = 267;
    static constexpr int kDefenceSize = 5192, kWaves = 200, kWavesAt = 144, kWaveSize = 24;
    static constexpr int kMemberEntrySize = 33, kMaxMembers = 10;
    static constexpr int kQuerySize = 42;
    static constexpr int kRankingRows = 179, kQueryTree = 181;

    PWorldMgr();
    ~PWorldMgr() override;

    const char* Name() const override { return "InstanceRanking"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void TickWorld(uint32_t ms) override { Tick(ms); }
    void Draw(WorldDrawStage stage) override;

    void HandlePWorldMessage(const uint8_t* body, int length);
    void ResetPWorld();
    void SetReviveCountdown(int32_t ms) { reviveLeft_ = std::max<int32_t>(0, ms); }
    void AddToTotal(int32_t value) { total_ += value; }
    const uint8_t* GetRankingData() const { return ranking_; }
    int RankingCount() const;
    int ListQueryEntries(int* out, int capacity, int parent) const;
    void SendDetailRankingReq(int index) const;
    void Tick(uint32_t ms);
    // The time lines at the screen type's x (nothing for other types).
    void DrawLines(IDisplay& d, int screenType);

    // What the tests and the lines read.
    int32_t NextWaveLeft() const { return nextWaveLeft_; }
    int32_t ReviveLeft() const { return reviveLeft_; }
    int WaveCount() const { return waveCount_; }
    std::string TimeLine() const;
    std::string WaveLine() const;
    // The table records (tests load their own; null: the cached table).
    void UseTables(const void* defence, int defenceCount, int defenceSize, const void* query, int queryCount);

    // Seams: inside an instance, the map entry's instance manager, the
    // feature timer of the revive, the rows, the query tree and the ranking
    // tooltip.
    bool IsInPWorld() override { return inside_; }
    // The character's first map entry starts outside any instance.
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;
    void SetFeatureTimer(int which, int32_t ms) override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    bool GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) override;
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    const uint8_t* DefenceRecord(int index, int& count) const;
    const uint8_t* QueryRecord(int index) const;
    int QueryCount() const;
    void EnterDefence(const uint8_t* body, int length);
    // The first wave's countdown is over (or the instance ended before it):
    // the fight screen closes and the quiz clock's question time ends.
    void EndFirstWaveCountdown();
    void ApplyMemberValues(const uint8_t* body, int length);
    void ApplyWaveProgress(const uint8_t* body, int length);
    int32_t WaveArrival(int wave) const;
    const uint8_t* RankingEntry(int index) const;

    bool inside_ = false;
    uint8_t ranking_[kRankingSize] = {};
    std::vector<uint8_t> defence_;
    int defenceKind_ = 0;
    int32_t reviveLeft_ = 0, firstWaveLeft_ = 0, elapsed_ = 0, nextWaveLeft_ = 0;
    bool questionSet_ = false;  // this instance set the quiz's question flag
    int currentWave_ = 0, waveCount_ = 0;
    int64_t total_ = 0;
    // Tables handed in by tests.
    const uint8_t* testDefence_ = nullptr;
    int testDefenceCount_ = 0, testDefenceSize_ = 0;
    const uint8_t* testQuery_ = nullptr;
    int testQueryCount_ = 0;
    bool useTestTables_ = false;
};
