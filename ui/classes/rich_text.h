#pragma once
// RichText: GBK text with inline tags (colours, fonts, style bits, pictures,
// links and item links) parsed into items, wrapped into lines inside a box,
// drawn with alignment and hit-tested for links. The tags are recognised by
// the game's tag hook; without it every tag character is plain text. Widths
// come from arithmetic (half the text height per byte), never from fonts.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/widget/ui_hooks.h"

class IDisplay;

enum class RichTextKind : int32_t {
    Char = 0, WideChar = 1, LeadByte = 2, Newline = 3, Picture = 4, Color = 5, Font = 6, Style = 7, Link = 8,
    ItemLink = 9,
};

struct RichTextItem {
    int32_t kind = -1;
    int32_t value = -1;
    int32_t mode = 0;
    int32_t width = 0;
    int32_t height = 0;
    char text[128] = {};

    RichTextKind Kind() const { return static_cast<RichTextKind>(kind); }
};

struct RichTextLine {
    int32_t first = 0;
    int32_t last = 0;  // inclusive; may be one past the last item
    int32_t height = 0;
};

// Drawing flags (the caller's and the style's).
enum : uint32_t {
    kRichAlignCentre = 0x1, kRichAlignRight = 0x2, kRichAlignMiddle = 0x4, kRichAlignBottom = 0x8,
    kRichShadow = 0x100000, kRichShadowText = 0x200000, kRichUnderline = 0x400000, kRichStrike = 0x800000,
    kRichBlink = 0x1000000,
};
// Allowed-tag mask bits ("richmode").
enum : int {
    kRichAllowPicture = 0x1, kRichAllowColor = 0x2, kRichAllowFont = 0x4, kRichAllowStyle = 0x8,
    kRichAllowLink = 0x10,
};

struct TextStyle {
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t shadow = 0xFFFFFFFFu;
    uint32_t link = 0xFF0000FFu;
    int32_t font = 0;
    int32_t size = 12;
    uint32_t flags = 0;
    int32_t hookArgument = 0;
    int32_t linkState = 0;
};

struct RichTextSize {
    int32_t width = 0;
    int32_t height = 0;
};

class RichText {
public:
    RichText() = default;
    ~RichText() = default;

    // Replaces the items by the parse of text. The line table is emptied too,
    // so hit tests before the next drawing find nothing rather than stale lines.
    void SetText(const char* text, int allowMask, int option);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    void GetPlainText(std::string& out) const;
    bool RemoveItems(int kind);
    // Items whose kind AND mask is non-zero (the kind number, not a bit per
    // kind) and whose text equals old get text.
    void ReplaceText(int mask, const char* old, const char* text);
    bool Truncate(int limit);
    static RichTextSize MeasureItem(const RichTextItem& item, int size);
    int MeasureRange(int first, int count, int size) const;
    int Layout(int* width, int* height, int size, int lineSpacing, bool rebuildLines);
    int GetLineHeight(int line) const;
    void Draw(int x, int y, int width, int height, int size, int lineSpacing, uint32_t colour, uint32_t shadowColour,
              uint32_t linkColour, uint32_t flags, int font, int hookArgument);
    static void DrawItem(int x, int y, const RichTextItem& item, TextStyle& style, const TextStyle& defaults,
                         bool draw);
    int HitTest(TagRecord* out, int px, int py, int x, int y, int width, int height, int size, int lineSpacing,
                uint32_t flags);
    static bool IsTagStart(const RichTextItem& item, const RichTextItem* previous);
    static bool IsTagAllowed(const TagRecord& record, int mask);

    const std::vector<RichTextItem>& Items() const { return items_; }
    std::vector<RichTextItem>& MutableItems() { return items_; }
    const std::vector<RichTextLine>& Lines() const { return lines_; }
    void ClearLines() { lines_.clear(); }

    // Record conversions shared with the edits.
    static RichTextItem ItemFromRecord(const TagRecord& record);
    static TagRecord RecordFromItem(const RichTextItem& item);

    // The display the rich text draws on; the UI's display unless set.
    static void SetDrawDisplay(IDisplay* display);
    static IDisplay* DrawDisplay();

private:
    // Alignment offsets for a used size inside the box.
    static void AlignOffsets(uint32_t flags, int width, int height, int usedW, int usedH, int* dx, int* dy);

    std::vector<RichTextItem> items_;
    std::vector<RichTextLine> lines_;
};
