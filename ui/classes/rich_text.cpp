/*
 * Turns GBK bytes into a flat list of items, wraps that list into lines, draws the lines and finds
 * the link under a point. SetText fills items_ and empties lines_; Draw has Layout rebuild lines_
 * as index ranges into items_ and then walks them. HitTest reads the lines left by the last Draw,
 * so it finds nothing before one has run. Widths in every step come from MeasureItem, which keeps
 * wrapping, painting and hit testing in agreement. Colour, font and style tags take no part in
 * layout beyond their width: DrawItem applies them to a running TextStyle as the items go by.
 */
#include "ui/classes/rich_text.h"

#include <algorithm>
#include <cstring>

#include "gfx/frame_clock.h"
#include "core/text_util.h"
#include "display/include/display.h"
#include "platform/clock.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/ui_picture.h"

namespace {

// Not owned: nothing here deletes it, so whoever sets a display must keep it alive or set null
// again, which falls back to the picture display.
IDisplay* g_drawDisplay = nullptr;

bool IsKind(const RichTextItem& item, RichTextKind kind) { return item.kind == static_cast<int32_t>(kind); }

// Mode, width and height keep their zero defaults. Truncate builds its dots with this, and Draw
// the empty item in which it collects a run.
RichTextItem CharItem(const char* text) {
    RichTextItem item;
    item.kind = static_cast<int32_t>(RichTextKind::Char);
    item.value = 0;
    SafeSprintf(item.text, sizeof item.text, "%s", text);
    return item;
}

int32_t ClampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Multiplying before halving keeps the odd half: 3 bytes at size 13 give 39 / 2 = 19, not 3 * 6 =
// 18. A two-byte character at size 12 is 12 wide.
int HalfWidth(size_t bytes, int size) {
    // Unsigned and truncating: a byte is half the text height wide.
    return ClampToInt(static_cast<int64_t>((static_cast<uint64_t>(bytes) * static_cast<uint32_t>(size)) / 2u));
}

}  // namespace

void RichText::SetDrawDisplay(IDisplay* display) { g_drawDisplay = display; }
IDisplay* RichText::DrawDisplay() { return g_drawDisplay ? g_drawDisplay : GetPictureDisplay(); }

// The text is cut at the record's valid length or at its first zero byte, whichever comes sooner,
// so a hook may leave unrelated source text behind the tag.
RichTextItem RichText::ItemFromRecord(const TagRecord& record) {
    RichTextItem item;
    item.kind = record.kind;
    item.value = record.value;
    item.mode = record.mode;
    item.width = record.width;
    item.height = record.height;
    int length = std::min<int>(record.ValidLength(), static_cast<int>(strnlen(record.text, sizeof record.text)));
    memcpy(item.text, record.text, static_cast<size_t>(length));
    item.text[length] = 0;
    return item;
}

// The copy size comes from the record, so the item's text buffer must be at least as large as the
// record's. The length is measured again from the text, and option isn't carried, since items
// don't store it.
TagRecord RichText::RecordFromItem(const RichTextItem& item) {
    TagRecord record;
    record.kind = item.kind;
    record.value = item.value;
    record.mode = item.mode;
    record.width = item.width;
    record.height = item.height;
    memcpy(record.text, item.text, sizeof record.text);
    record.text[sizeof record.text - 1] = 0;
    record.length = static_cast<int32_t>(strlen(record.text));
    return record;
}

// A mark directly after another plain mark doesn't open a tag. In "//" with "/" as the mark, the
// first is offered to the hook; if it stays plain text, the second is plain too. If the first
// became a tag, its item is no longer a Char and the next mark may open another.
bool RichText::IsTagStart(const RichTextItem& item, const RichTextItem* previous) {
    const char mark = GetUiSettings().markupChar;
    auto isMark = [mark](const RichTextItem& i) {
        return IsKind(i, RichTextKind::Char) && i.text[0] == mark && i.text[1] == 0;
    };
    if (!isMark(item)) return false;
    return !(previous && isMark(*previous));
}

// Kinds 4 to 8 map to mask bits 0 to 4: a font tag (6) needs 1 << 2, which is kRichAllowFont. Item
// links ignore the mask, and other kinds are refused, so the hook can't inject plain characters or
// line breaks here.
bool RichText::IsTagAllowed(const TagRecord& record, int mask) {
    if (record.kind >= 4 && record.kind <= 8) return (mask & (1 << (record.kind - 4))) && record.value >= 0;
    if (record.kind == static_cast<int32_t>(RichTextKind::ItemLink)) return record.value >= 0;
    return false;
}

// One pass over the bytes, in which the order of the tests matters: line feed, waiting lead byte,
// new lead byte, control byte, then tag or plain character. Null text leaves the object empty.
void RichText::SetText(const char* text, int allowMask, int option) {
    items_.clear();
    lines_.clear();
    if (!text) return;
    const size_t n = strlen(text);
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        // Fetched again for each byte, because push_back may move the items and leave an older
        // pointer dangling.
        RichTextItem* last = items_.empty() ? nullptr : &items_.back();
        const bool afterLead = last && IsKind(*last, RichTextKind::LeadByte);
        // Tested before the lead byte, so a line feed still breaks the line after an unfinished
        // character. That lead byte then stays a LeadByte item, which has no size and draws
        // nothing, though GetPlainText returns it.
        if (b == 0x0A) {
            RichTextItem item;
            item.kind = static_cast<int32_t>(RichTextKind::Newline);
            item.value = 0;
            item.text[0] = '\n';
            items_.push_back(item);
            continue;
        }
        // Coming before the tag test, this keeps a second byte that equals the markup character
        // from opening a tag in the middle of a wide character.
        if (afterLead) {
            // Any byte but a line feed completes a waiting lead byte.
            last->kind = static_cast<int32_t>(RichTextKind::WideChar);
            last->text[1] = static_cast<char>(b);
            last->text[2] = 0;
            continue;
        }
        // 0x80 itself isn't a lead byte; it goes on as a one-byte character.
        if (b > 0x80) {
            RichTextItem item;
            item.kind = static_cast<int32_t>(RichTextKind::LeadByte);
            item.value = 0;
            item.text[0] = static_cast<char>(b);
            items_.push_back(item);
            continue;
        }
        if (b < 0x20 || b == 0x7F) continue;  // control bytes are dropped
        RichTextItem item;
        item.kind = static_cast<int32_t>(RichTextKind::Char);
        item.value = 0;
        item.text[0] = static_cast<char>(b);
        if (HasUiHook(kHookTagParse) && IsTagStart(item, last)) {
            TagRecord record;
            record.option = option;
            // The hook sees the source from the mark onwards, cut to the record's buffer with room
            // for the terminator, so a tag longer than that can't be recognised whole.
            const size_t take = std::min<size_t>(n - i, sizeof record.text - 1);
            memcpy(record.text, text + i, take);
            record.text[take] = 0;
            CallUiHook(kHookTagParse, &record, nullptr);
            // When the tag is refused, item is still the plain mark, and the bytes after it are
            // parsed as ordinary text.
            if (IsTagAllowed(record, allowMask)) {
                item = ItemFromRecord(record);
                // The tag consumed its source; never step past what it was given.
                const int length = std::min<int>(record.ValidLength(), static_cast<int>(take));
                // The loop's own ++i covers one byte, hence the minus one: a 5-byte tag at 10
                // moves i to 14, and parsing resumes at 15.
                if (length > 1) i += static_cast<size_t>(length - 1);
            }
        }
        items_.push_back(item);
    }
}

// Tags contribute the text stored in their items, so the result holds more than the visible
// characters.
void RichText::GetPlainText(std::string& out) const {
    out.clear();
    for (const RichTextItem& item : items_) out += item.text;
}

// The line table keeps its old indices until the next Draw, which is why HitTest also bounds its
// walk by the item count.
bool RichText::RemoveItems(int kind) {
    const size_t before = items_.size();
    std::erase_if(items_, [kind](const RichTextItem& i) { return i.kind == kind; });
    return items_.size() != before;
}

// Plain characters (kind 0) share no bit with a mask and are never replaced; mask 1 reaches the
// odd kinds 1, 3, 5, 7 and 9. The new text is cut to the item's buffer.
void RichText::ReplaceText(int mask, const char* old, const char* text) {
    if (!old || !text) return;
    for (RichTextItem& item : items_)
        if ((item.kind & mask) != 0 && strcmp(item.text, old) == 0)
            SafeSprintf(item.text, sizeof item.text, "%s", text);
}

// The limit counts bytes of kinds 0 to 3, while tags are free. The three dots come on top of it:
// "abcdef" with limit 5 exceeds it at "f" and becomes "abcde...". Wide characters go as a whole,
// so three of them with limit 5 leave two. Text of exactly the limit is untouched.
bool RichText::Truncate(int limit) {
    int64_t sum = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].kind >= 0 && items_[i].kind <= 3) sum += static_cast<int64_t>(strlen(items_[i].text));
        if (sum > limit) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i), items_.end());
            for (int k = 0; k < 3; ++k) items_.push_back(CharItem("."));
            return true;
        }
    }
    return false;
}

// A newline has no width but a full height, so an empty line still takes up space. Kinds outside
// the switch, an unfinished lead byte among them, measure 0 by 0.
RichTextSize RichText::MeasureItem(const RichTextItem& item, int size) {
    switch (item.kind) {
    case 0:
    case 1:
        return {HalfWidth(strnlen(item.text, sizeof item.text), size), size};
    case 3:
        return {0, size};
    case 4:
        return {item.width, item.height};
    case 5:
    case 6:
    case 7:
    case 8:
        return {item.width, size};
    // Item links are as wide as the display text the hook returns, not their tag text. DrawItem
    // asks the same hook, so the reserved width matches what is painted as long as the hook
    // answers alike both times.
    case 9: {
        UiItemLinkRecord record;
        SafeSprintf(record.tagText, sizeof record.tagText, "%s", item.text);
        CallUiHook(kHookItemLinkText, &record, nullptr);
        record.displayText[sizeof record.displayText - 1] = 0;
        return {HalfWidth(strlen(record.displayText), size), size};
    }
    default:
        return {0, 0};
    }
}

// A negative first gives an empty range. The end is summed in 64 bits and clamped: with 5 items,
// first 2 and count 10 measure items 2 to 4.
int RichText::MeasureRange(int first, int count, int size) const {
    const int n = GetItemCount();
    const int start = first < 0 ? n : std::min(first, n);
    const int end = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(first) + count, 0, n));
    int64_t sum = 0;
    for (int i = start; i < end; ++i) sum += MeasureItem(items_[static_cast<size_t>(i)], size).width;
    return ClampToInt(sum);
}

// Width and height go in as the box and come back as the space used; a null pointer counts as 0.
// The result is the number of positions placed, including the one after the last item, so a full
// layout returns the item count plus one.
int RichText::Layout(int* width, int* height, int size, int lineSpacing, bool rebuildLines) {
    const int64_t W = width ? *width : 0;
    const int64_t H = height ? *height : 0;
    if (rebuildLines) lines_.clear();
    const int n = GetItemCount();
    int64_t lineTop = 0, lineWidth = 0, lineHeight = 0, usedW = 0, usedH = 0;
    int lineIndex = 0, appended = -1, counted = 0;
    for (int i = 0; i <= n; ++i) {
        // The extra pass at i == n stands for the end of the text, with no width and one text
        // height. It gives empty text a line and opens a line after a trailing newline.
        const RichTextSize sz = i < n ? MeasureItem(items_[static_cast<size_t>(i)], size) : RichTextSize{0, size};
        // A newline item belongs to the line it ends, so the break comes at the item after it.
        // Wrapping needs a real excess: at width 30 and 6 per character, five fit and the sixth
        // starts a new line.
        if (i > 0 && (IsKind(items_[static_cast<size_t>(i - 1)], RichTextKind::Newline) || lineWidth + sz.width > W)) {
            lineTop += lineHeight + lineSpacing;
            lineWidth = 0;
            lineHeight = sz.height;
            ++lineIndex;
        }
        lineHeight = std::max<int64_t>(lineHeight, sz.height);
        // A line that starts exactly at the bottom edge is still placed, so the used height may
        // exceed the box.
        if (lineTop > H) break;
        ++counted;
        usedH = std::max(usedH, lineTop + lineHeight);
        usedW = std::max(usedW, lineWidth + sz.width);
        if (rebuildLines) {
            // Adds an entry at the first item of each line; later items just extend last and
            // height.
            if (lineIndex != appended) {
                lines_.push_back({i, i, 0});
                appended = lineIndex;
            }
            lines_.back().last = i;
            lines_.back().height = ClampToInt(lineHeight);
        }
        lineWidth += sz.width;
    }
    if (width) *width = ClampToInt(usedW);
    if (height) *height = ClampToInt(usedH);
    return counted;
}

int RichText::GetLineHeight(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return 0;
    return std::max(0, lines_[static_cast<size_t>(line)].height);
}

// An axis is shifted only when there is space left over. Right wins over centre and bottom over
// middle when both bits are set. Half pixels are dropped: box 100, used 41, centred gives 29.
void RichText::AlignOffsets(uint32_t flags, int width, int height, int usedW, int usedH, int* dx, int* dy) {
    *dx = 0;
    *dy = 0;
    if (usedW < width) {
        if (flags & kRichAlignRight)
            *dx = width - usedW;
        else if (flags & kRichAlignCentre)
            *dx = static_cast<int>((width - usedW) * 0.5);
    }
    if (usedH < height) {
        if (flags & kRichAlignBottom)
            *dy = height - usedH;
        else if (flags & kRichAlignMiddle)
            *dy = static_cast<int>((height - usedH) * 0.5);
    }
}

void RichText::Draw(int x, int y, int width, int height, int size, int lineSpacing, uint32_t colour,
                    uint32_t shadowColour, uint32_t linkColour, uint32_t flags, int font, int hookArgument) {
    IDisplay* d = DrawDisplay();
    // Kept so the caller's font can be put back at the end, as DrawItem switches fonts while
    // drawing.
    const int previousFont = d ? d->SetFont(font) : 0;
    TextStyle style;
    style.colour = colour;
    style.shadow = shadowColour;
    style.link = linkColour;
    style.flags = flags;
    style.size = size;
    style.font = font;
    style.hookArgument = hookArgument;
    // Holds what a closing tag returns to. Colour, font and flags are the fields DrawItem reads
    // from it.
    TextStyle defaults;
    defaults.colour = colour;
    defaults.font = font;
    defaults.flags = flags;

    int usedW = width, usedH = height;
    const int count = Layout(&usedW, &usedH, size, lineSpacing, true);
    int dx = 0, dy = 0;
    // Text that didn't fit is left at the top left corner, so its beginning stays visible.
    if (count >= GetItemCount()) AlignOffsets(flags, width, height, usedW, usedH, &dx, &dy);

    const int n = GetItemCount();
    int64_t lineTop = dy;
    for (const RichTextLine& line : lines_) {
        if (lineTop >= static_cast<int64_t>(dy) + usedH) break;
        int64_t cursor = dx;
        RichTextItem run = CharItem("");
        size_t runLength = 0;
        // Centres the piece vertically in its line: text of size 12 beside a picture 32 high is
        // drawn 10 lower.
        auto drawPiece = [&](const RichTextItem& piece) {
            const RichTextSize sz = MeasureItem(piece, size);
            DrawItem(ClampToInt(x + cursor), ClampToInt(y + lineTop + (line.height - sz.height) / 2), piece, style,
                     defaults, true);
            cursor += sz.width;
        };
        auto flush = [&] {
            if (runLength == 0) return;
            run.text[runLength] = 0;
            drawPiece(run);
            runLength = 0;
        };
        for (int i = line.first; i <= line.last && i < n; ++i) {
            const RichTextItem& item = items_[static_cast<size_t>(i)];
            const bool text = IsKind(item, RichTextKind::Char) || IsKind(item, RichTextKind::WideChar);
            const size_t len = strnlen(item.text, sizeof item.text);
            // Neighbouring characters are gathered into one DrawText call, up to the buffer size
            // less the terminator. The line's last item isn't gathered; it flushes the run and is
            // drawn by itself.
            if (text && i != line.last && runLength + len <= sizeof run.text - 1) {
                memcpy(run.text + runLength, item.text, len);
                runLength += len;
                continue;
            }
            // The run must go out before the item, since a tag changes the style and would
            // otherwise recolour the characters before it.
            flush();
            drawPiece(item);
        }
        flush();
        lineTop += static_cast<int64_t>(line.height) + lineSpacing;
    }
    if (d) d->SetFont(previousFont);
}

// With draw false nothing is painted, but kinds 5 to 8 still update style, so the items after them
// get the right look.
void RichText::DrawItem(int x, int y, const RichTextItem& item, TextStyle& style, const TextStyle& defaults,
                        bool draw) {
    IDisplay* d = DrawDisplay();
    // Blinking text is hidden for ticks 0 to 499 of each 1000 and shown for the rest.
    if ((style.flags & kRichBlink) && (GetTick() / 500) % 2 == 0) draw = false;
    switch (item.kind) {
    case 0:
    case 1: {
        if (!draw || !d) return;
        d->SetFont(style.font);
        // Drawn first, so the text itself covers the shadow.
        if (style.flags & kRichShadow) d->DrawText(x + 1, y + 1, item.text, style.shadow, style.size, 0);
        d->DrawText(x, y, item.text, style.colour, style.size, style.flags);
        const int len = HalfWidth(strnlen(item.text, sizeof item.text), style.size);
        if (style.flags & kRichUnderline)
            d->DrawLine(x, y + style.size + 1, x + len, y + style.size + 1, style.colour);
        else if (style.flags & kRichStrike)
            d->DrawLine(x, y + style.size / 2, x + len, y + style.size / 2, style.colour);
        return;
    }
    // The hook does the painting, so no display is needed here.
    case 4: {
        if (!draw) return;
        UiInlinePictureRecord record;
        record.x = x;
        record.y = y;
        record.width = item.width;
        record.height = item.width;
        record.kind = 4;
        record.value = item.value;
        record.argument = style.hookArgument;
        CallUiHook(kHookInlinePicture, &record, nullptr);
        return;
    }
    // The palette supplies the colour and the caller's alpha is kept: palette 0xFF112233 with
    // default 0x80FFFFFF gives 0x80112233. Zero ends the colour.
    case 5:
        if (item.value > 0 && d)
            style.colour = (d->GetPaletteColor(item.value) & 0x00FFFFFFu) | (defaults.colour & 0xFF000000u);
        else
            style.colour = defaults.colour;
        return;
    case 6:
        style.font = item.value > 0 ? item.value : defaults.font;
        return;
    // The value is a set of flag bits: mode 2 clears them, mode 1 adds them, and other modes
    // replace the whole set.
    case 7:
        if (item.value <= 0)
            style.flags = defaults.flags;
        else if (item.mode == 2)
            style.flags &= ~static_cast<uint32_t>(item.value);
        else if (item.mode == 1)
            style.flags |= static_cast<uint32_t>(item.value);
        else
            style.flags = static_cast<uint32_t>(item.value);
        return;
    // A value of zero or less closes the link and resets all the flags, including those set by
    // style tags. An opening link is underlined only when its record comes back from the hook with
    // a nonzero mode.
    case 8:
        if (item.value <= 0) {
            style.linkState &= ~1;
            style.flags = defaults.flags;
        } else {
            TagRecord record = RecordFromItem(item);
            CallUiHook(kHookLinkTarget, &record, nullptr);
            if (record.mode != 0) {
                style.linkState |= 1;
                style.flags |= kRichUnderline;
            }
        }
        return;
    case 9: {
        if (!draw || !d) return;
        d->SetFont(style.font);
        UiItemLinkRecord record;
        SafeSprintf(record.tagText, sizeof record.tagText, "%s", item.text);
        CallUiHook(kHookItemLinkText, &record, nullptr);
        record.displayText[sizeof record.displayText - 1] = 0;
        // Without a colour index the link takes the caller's colour, not that of a preceding
        // colour tag.
        const uint32_t colour = record.colourIndex ? d->GetPaletteColor(record.colourIndex) : defaults.colour;
        d->DrawText(x, y, record.displayText, colour, style.size, style.flags);
        return;
    }
    default:
        return;
    }
}

// Box, size, spacing and flags must be those of the last Draw, because the used size is worked out
// again while the lines are reused. The result is the mode of the link hit, or 0.
int RichText::HitTest(TagRecord* out, int px, int py, int x, int y, int width, int height, int size, int lineSpacing,
                      uint32_t flags) {
    int usedW = width, usedH = height;
    const int count = Layout(&usedW, &usedH, size, lineSpacing, false);
    int dx = 0, dy = 0;
    if (count >= GetItemCount()) AlignOffsets(flags, width, height, usedW, usedH, &dx, &dy);
    const int64_t left = static_cast<int64_t>(x) + dx, top = static_cast<int64_t>(y) + dy;
    if (!(px > left && px < left + usedW && py > top && py < top + usedH)) return 0;
    const int64_t rx = px - left, ry = py - top;
    const int n = GetItemCount();
    int64_t lineTop = 0;
    const RichTextLine* hit = nullptr;
    for (const RichTextLine& line : lines_) {
        if (lineTop >= usedH || lineTop < 0) return 0;
        // A shared edge belongs to the upper line, and a point in the spacing between lines hits
        // nothing.
        if (lineTop <= ry && ry <= lineTop + line.height) {
            hit = &line;
            break;
        }
        lineTop += static_cast<int64_t>(line.height) + lineSpacing;
    }
    if (!hit) return 0;
    int64_t cursor = 0;
    int found = -1;
    for (int i = hit->first; i <= hit->last && i < n; ++i) {
        const int w = MeasureItem(items_[static_cast<size_t>(i)], size).width;
        if (cursor <= rx && rx <= cursor + w) {
            found = i;
            break;
        }
        cursor += w;
    }
    if (found < 0) return 0;
    const RichTextItem& item = items_[static_cast<size_t>(found)];
    if (IsKind(item, RichTextKind::ItemLink)) {
        if (item.value <= 0) return 0;
        if (out) *out = RecordFromItem(item);
        return item.mode;
    }
    // A link covers what follows its tag, across line breaks too, so the nearest Link item at or
    // before the hit decides. In [link 7] a b [link 0] c, a hit on b finds 7, while c finds the
    // closing tag and gives 0.
    for (int i = found; i >= 0; --i) {
        const RichTextItem& candidate = items_[static_cast<size_t>(i)];
        if (!IsKind(candidate, RichTextKind::Link)) continue;
        if (candidate.value <= 0) return 0;
        TagRecord record = RecordFromItem(candidate);
        CallUiHook(kHookLinkTarget, &record, nullptr);
        // Filled even when the mode is 0, so callers must go by the result, not by out.
        if (out) *out = record;
        return record.mode;
    }
    return 0;
}
