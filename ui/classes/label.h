#pragma once
// LABEL: a caption shown as rich text, optionally fitted to its text and
// optionally flashing (shown for "flashlive" ms, hidden for "flashdeath").
#include "ui/classes/rich_text.h"
#include "ui/widget/widget.h"

// Bits of "style" with a LABEL meaning.
enum : uint32_t {
    kLabelFlash = 0x1,
    kLabelFitWidth = 0x800,
    kLabelFitHeight = 0x1000,
};

class LABEL : public WIDGET {
public:
    LABEL() { SetKind(kKindLabel); }
    void SetText(const std::string& text) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    void Update(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    void Invalidate() override;
    int Draw() override;

    RichText rich_;
    int32_t flashTimer_ = 0;
    int32_t flashPhase_ = 1;
    int32_t flashLive_ = 700;
    int32_t flashDeath_ = 400;
};
