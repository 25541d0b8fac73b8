#pragma once
// The quiz window: staged quizzes (types 1, 2) and the timed competition
// (type 3) the server runs through message 1107. The client shows each
// question, sends the chosen answer, counts the contest time, manages the
// five answer stars that remove wrong options, the paid two-choice bonus,
// the timed screen effects with their sounds, and keeps the answer history.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "features/base/item_services.h"
#include "features/events/quiz_history.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class EffectObject;
class Effect;

class QuizEvents final : public FeatureModule,
                         public WorldFeatures,
                         public WorldMessageFeatures,
                         public ItemServices {
public:
    static constexpr int kHeaderSize = 59, kProgressAt = 2, kProgressSize = 45, kQuestionSize = 256;
    static constexpr int kOptionSize = 64, kMaxOptions = 8, kStars = 5, kMaxStars = 5;
    static constexpr int kRecordSize = 84, kMaxRecords1 = 30, kMaxRecords2 = 300;
    static constexpr int kStarContainer = 32;
    // List kinds: the options, the two result rankings.
    static constexpr int kOptionRows = 146, kRecordRows1 = 147, kRecordRows2 = 148;
    // Custom-draw kinds: the running effects, the stage score, the effects lower.
    static constexpr int kEffectBox = 34, kScoreBox = 35, kEffectBoxLow = 37;

    struct Star {
        int32_t count = 0;
        int32_t used = 0;
        int32_t itemId = 0;
    };
    struct Record {
        std::string name, duration, date, text;
        int32_t number = 0;
        int32_t value = 0;
    };
    struct RunningEffect {
        int x = 0, y = 0;
        int delay = 0;
        Effect* effect = nullptr;
    };

    QuizEvents();
    ~QuizEvents() override;

    const char* Name() const override { return "QuizEvents"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterQuizFuncs
    void Tick(uint32_t ms) override { UpdateQuiz(ms); }
    void OnEnterWorld() override { ResetQuiz(); }
    // A character chosen starts without the last one's questions.
    void OnCharacterChosen() override { ResetQuiz(); }
    void OnRunEnd() override;

    // Message 1107 (the body starts at the sub-type byte).
    void OnQuizMessage(const uint8_t* body, int length);

    // Script functions.
    void UseAnswerStar(int star);
    void SetAnswerOption(int option);
    void QuitQuestion() { CloseQuizWindow(); }

    void UpdateQuiz(uint32_t ms);
    void CloseQuizWindow();
    void SetQuestionActive(bool active) override { active_ = active; }
    bool IsQuizActive() const { return active_; }
    void ResetQuiz();
    static bool IsQuizStarItem(int id);
    bool CanUseQuizStar(int container, int slot) const;
    void PlayQuizScreenEffect(int effectId) override;
    void DrawQuizBox(int kind, const Rect& rect);
    void SaveQuizHistory();

    // What the window and the scripts read.
    int OptionCount() const { return static_cast<int>(options_.size()); }
    bool GetQuizOption(int i, bool& eliminated, std::string& text) const;
    int RecordCount(int list) const { return static_cast<int>(list == 1 ? records1_.size() : records2_.size()); }
    const Record* GetQuizRecord(int list, int i) const;
    const std::string& QuestionText() const { return question_; }
    const Star& StarAt(int i) const { return stars_[i]; }
    bool Answered() const { return answered_; }
    bool TwoChoiceOffer() const { return twoChoiceOffer_; }
    int QuizType() const { return HeaderI16(0); }
    int32_t StageScore() const { return HeaderI32(22); }
    const std::string& EndedText() const { return endedText_; }
    const std::vector<QuizHistoryEntry>& History() const { return history_; }
    int RunningEffects() const { return static_cast<int>(effects_.size()); }
    // The file the history lives in and the account it is kept for (tests).
    void SetHistoryPath(const std::string& path) { historyPath_ = path; }

    // WorldFeatures: option and record rows, the quiz boxes, the star gate.
    bool GetListRow(int kind, int index, ListRow& row) override;
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    // WorldMessageFeatures: the question in progress and giving it up.
    bool IsQuestionActive() override { return active_; }
    void AbortQuestion() override { CloseQuizWindow(); }
    // ItemServices: only the quiz's two calls are answered here.
    void ClearCoolDowns() override;

private:
    struct Switches {
        bool openIfClosed = false, resync = false, completed = false, stagePass = false, twoChoice = false;
    };
    int16_t HeaderI16(int at) const;
    uint16_t HeaderU16(int at) const;
    int32_t HeaderI32(int at) const;
    void CopyProgress(const uint8_t* body, int length, int at);
    void ReadQuestion(const uint8_t* body, int length, int at, bool withProgress);
    void ShowWindow(const Switches& s);
    void RecordQuestion(bool right);
    void ContestEnd();
    void FireTimes();
    void RefreshStars();
    void OfferTwoChoice();
    void ShowHistory();
    void EndedBox() const;
    void StarResult(const uint8_t* body, int length);
    void ReadRecords(const uint8_t* body, int length, int list);
    void LoadHistoryFor(uint32_t account);

    uint8_t header_[kHeaderSize] = {};
    std::string question_;
    std::vector<std::string> options_;
    Star stars_[kStars];
    int32_t eliminated_[kMaxOptions] = {};
    bool active_ = false, windowOpen_ = false, answered_ = false, starPending_ = false;
    bool twoChoice_ = false, twoChoiceOffer_ = false;
    uint64_t elapsedMs_ = 0, stageMarkMs_ = 0;
    int32_t remainingS_ = 0;
    uint32_t secondAcc_ = 0;
    uint32_t competition_ = 0;
    std::string endedText_, endedPrefix_;
    std::vector<QuizHistoryEntry> history_;
    size_t historyBytes_ = 0;  // the size of its file
    bool historyLoaded_ = false;
    uint32_t historyAccount_ = 0;
    std::string historyPath_ = kQuizHistoryFile;
    std::vector<Record> records1_, records2_;
    std::vector<RunningEffect> effects_;
    bool numbersSet_ = false;
};
