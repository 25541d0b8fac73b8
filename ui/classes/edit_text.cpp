/*
 * Measures and steps through double-byte text by byte position, runs the caret blink, the entry
 * history and the clipboard choice, and edits the item lists behind the rich edits. The string
 * helpers all ask the DBCS tests where a character starts, so callers can move a byte offset
 * without cutting a pair. ItemEdit owns nothing: it works on the caller's item vector, caret and
 * anchor through pointers. Bytes come in one at a time through InsertByte, where a lead byte waits
 * as its own item until its trail completes it. FormTags can then fold runs of those items into
 * single tag items.
 */
#include "ui/classes/edit_text.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"
#include "platform/clipboard.h"
#include "ui/widget/ui_hooks.h"

namespace edittext {

bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// Every byte advances by half the size, and a lead byte gets another half so that the pair
// occupies one cell. With size 16, "ab" gives edges 8 and 16, while one double-byte character
// gives 16 and 16.
std::vector<int> CharRightEdges(const char* text, int n, int size) {
    std::vector<int> edges(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        // The product is taken in 64 bits so that a long text at a large size cannot overflow
        // before the halving.
        int e = static_cast<int>((static_cast<int64_t>(i) + 1) * size / 2);
        if (IsDbcsLeadByte(text, i)) e += size / 2;
        edges[static_cast<size_t>(i)] = e;
    }
    return edges;
}

// Gives the position on the left side of the character under x. With size 16 and "ab", x from 0 to
// 7 gives 0, 8 to 15 gives 1, and 16 or more gives 2, the end of the text.
int CharIndexAtX(const char* text, int x, int size) {
    const int n = text ? static_cast<int>(strlen(text)) : 0;
    // Null and empty text must leave here, because edges[0] is read below.
    if (n == 0) return 0;
    const std::vector<int> edges = CharRightEdges(text, n, size);
    if (x < edges[0]) return 0;
    for (int i = 0; i + 1 < n; ++i)
        if (edges[static_cast<size_t>(i)] <= x && x < edges[static_cast<size_t>(i) + 1]) {
            // The edge of a lead byte is its trail's: step past the pair.
            return IsDbcsLeadByte(text, i) ? i + 2 : i + 1;
        }
    return n;
}

// Drops whole characters from the left until the caret's offset is no more than width. With size
// 16, width 40 and a caret after 7 single bytes, the offset goes 56, 48, 40, so it returns 2 and
// caretX is 40.
int FitFirstVisible(int size, const char* text, int caretOffset, int width, int* caretX) {
    const int n = static_cast<int>(strlen(text));
    if (caretOffset > n) caretOffset = n;
    if (caretOffset < 0) caretOffset = 0;
    auto offset = [size](int bytes) { return static_cast<int>(static_cast<int64_t>(bytes) * size / 2); };
    int k = 0;
    while (k < caretOffset && offset(caretOffset - k) > width) k += IsDbcsLeadByte(text, k) ? 2 : 1;
    // A two-byte step can overshoot a caret that stands right after a lead byte.
    if (k > caretOffset) k = caretOffset;
    if (caretX) *caretX = offset(caretOffset - k);
    return k;
}

int PrevChar(const std::string& text, int pos) {
    if (pos <= 0) return 0;
    // Looks two bytes back, since only the lead test can tell a trail byte from a single-byte
    // character.
    if (pos >= 2 && IsDbcsLeadByte(text.c_str(), pos - 2)) return pos - 2;
    return pos - 1;
}

int NextChar(const std::string& text, int pos) {
    const int n = static_cast<int>(text.size());
    if (pos >= n) return n;
    // A lone lead byte at the very end counts as one byte, so the result never passes the end.
    if (pos + 1 < n && IsDbcsLeadByte(text.c_str(), pos)) return pos + 2;
    return pos + 1;
}

bool InsideChar(const std::string& text, int pos) {
    return pos > 0 && pos < static_cast<int>(text.size()) && IsDbcsTrailByte(text.c_str(), pos);
}

// While not running, the caret is held in the shown phase with a zero timer, so blinking restarts
// with a full shown period. Each call adds whole milliseconds only: 0.0167 seconds counts as 16.
void Blink::Step(double seconds, bool running) {
    if (!running) {
        phase = 1;
        timer = 0;
        return;
    }
    timer += static_cast<int32_t>(seconds * 1000);
    if ((phase == 1 && timer > onMs) || (phase == 0 && timer > offMs)) {
        phase ^= 1;
        timer = 0;
    }
}

void History::Add(const std::string& text) {
    if (text.empty()) return;
    // Shifts from the oldest slot down so that no entry is overwritten before it is copied; with
    // all eight slots filled, the last one falls out.
    for (int i = kMax - 1; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = text;
    if (count < kMax) ++count;
    // A new entry ends any browsing through the history.
    index = -1;
}

namespace {
class PlatformClipboard : public Clipboard {
public:
    bool Set(const std::string& gbk) override { return platform::SetClipboardText(gbk); }
    bool Get(std::string& gbk) override {
        // With no text on the clipboard the caller's string is left untouched.
        if (!platform::HasClipboardText()) return false;
        gbk = platform::GetClipboardText();
        return true;
    }
};
Clipboard* g_clipboard = nullptr;
}  // namespace

// Only the pointer is kept, so the installed object must outlive its use here.
void SetClipboard(Clipboard* clipboard) { g_clipboard = clipboard; }
Clipboard& GetClipboard() {
    static PlatformClipboard platformClipboard;
    return g_clipboard ? *g_clipboard : platformClipboard;
}

// ---- item lists ----------------------------------------------------------------

int ItemsTextLength(const std::vector<RichTextItem>& items) {
    int64_t sum = 0;
    // The bounded length also copes with an item whose text fills its array without a terminator.
    for (const RichTextItem& item : items) sum += static_cast<int64_t>(strnlen(item.text, sizeof item.text));
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}

// Both ends are clamped, so a caller may ask past the end, as FormTags does with i + 128; an empty
// or reversed range gives an empty string.
std::string ItemsText(const std::vector<RichTextItem>& items, int from, int to) {
    std::string out;
    const int n = static_cast<int>(items.size());
    from = std::max(0, from);
    to = std::min(n, to);
    for (int i = from; i < to; ++i) {
        const RichTextItem& item = items[static_cast<size_t>(i)];
        out.append(item.text, strnlen(item.text, sizeof item.text));
    }
    return out;
}

RichTextItem ByteItem(RichTextKind kind, uint8_t byte, int textSize) {
    RichTextItem item;
    item.kind = static_cast<int32_t>(kind);
    item.value = 0;
    item.width = static_cast<int32_t>(textSize * 0.5);
    item.height = textSize;
    item.text[0] = static_cast<char>(byte);
    return item;
}

RichTextItem NewlineItem() {
    RichTextItem item;
    item.kind = static_cast<int32_t>(RichTextKind::Newline);
    item.value = 0;
    item.width = 0;
    item.text[0] = '\n';
    return item;
}

// Works in place: the text grows by one byte but the item count stays, so caret and anchor need no
// change.
void CompleteWide(RichTextItem& lead, uint8_t trail, int textSize) {
    lead.kind = static_cast<int32_t>(RichTextKind::WideChar);
    lead.text[1] = static_cast<char>(trail);
    lead.text[2] = 0;
    lead.width = textSize;
}

bool IsPendingLead(const std::vector<RichTextItem>& items, int caret) {
    return caret > 0 && caret <= static_cast<int>(items.size()) &&
           items[static_cast<size_t>(caret - 1)].kind == static_cast<int32_t>(RichTextKind::LeadByte);
}

int CountKind(const std::vector<RichTextItem>& items, RichTextKind kind) {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [kind](const RichTextItem& i) {
        return i.kind == static_cast<int32_t>(kind);
    }));
}

void ItemEdit::Clamp() {
    *caret = std::clamp(*caret, 0, Count());
    *anchor = std::clamp(*anchor, 0, Count());
}

// The limit is tested against the text before the insert and ignores the item's own size, which is
// why InsertByte checks the room for a pair itself.
bool ItemEdit::InsertItem(int index, const RichTextItem& item) {
    if (ItemsTextLength(*items) >= maxChar || index < 0 || index > Count()) return false;
    items->insert(items->begin() + index, item);
    // An insert right at the caret pushes it on, so typed items end up before it: inserting at 3
    // with the caret at 3 leaves it at 4.
    if (*caret >= index) ++*caret;
    if (anchorFollowsInsert && *anchor >= index) ++*anchor;
    return true;
}

// Returns the text bytes removed, not the item count, so FormTags can match them against a tag's
// length. The anchor is not adjusted here.
int ItemEdit::RemoveItemAt(int index) {
    if (index < 0 || index >= Count()) return 0;
    const int bytes = static_cast<int>(strnlen((*items)[static_cast<size_t>(index)].text, sizeof(RichTextItem::text)));
    items->erase(items->begin() + index);
    if (*caret > index) --*caret;
    return bytes;
}

bool ItemEdit::DeleteSelection() {
    // Positions may be stale after the items changed; clamping first keeps the erase range valid.
    Clamp();
    if (*anchor == *caret) return false;
    const int a = std::min(*anchor, *caret), b = std::max(*anchor, *caret);
    items->erase(items->begin() + a, items->begin() + b);
    *caret = *anchor = a;
    return true;
}

// With room left, 0xB0 then 0xA1 first adds a waiting lead item and then completes it, so the
// caret moves only once. At maxChar 255 with 254 bytes in, the lead is refused because 256 would
// exceed the limit.
void ItemEdit::InsertByte(uint8_t byte, int textSize, bool newlines, bool lowTrail) {
    Clamp();
    if (newlines && byte == '\n') {
        InsertItem(*caret, NewlineItem());
        return;
    }
    const bool pending = IsPendingLead(*items, *caret);
    if (pending && (byte > 0x80 || lowTrail || byte > 0x3F)) {
        // The lead's room can have been taken while the caret was elsewhere.
        if (ItemsTextLength(*items) < maxChar) CompleteWide((*items)[static_cast<size_t>(*caret - 1)], byte, textSize);
        return;
    }
    if (pending) return;  // a byte that cannot trail a lead is dropped
    if (byte > 0x80) {
        // A lead byte goes in only with room for its trail.
        if (ItemsTextLength(*items) + 2 > maxChar) return;
        InsertItem(*caret, ByteItem(RichTextKind::LeadByte, byte, textSize));
        return;
    }
    if (!IsPrintableChar(static_cast<char>(byte))) return;
    InsertItem(*caret, ByteItem(RichTextKind::Char, byte, textSize));
}

// Asks the hook about each possible tag start and swaps the source items for one tag item. Without
// the hook the text stays as typed, as does any tag the mode does not allow.
void ItemEdit::FormTags(int richflag, int richmode, int textSize) {
    if (!HasUiHook(kHookTagParse)) return;
    for (int i = 0; i < Count(); ++i) {
        const RichTextItem* previous = i > 0 ? &(*items)[static_cast<size_t>(i - 1)] : nullptr;
        if (!RichText::IsTagStart((*items)[static_cast<size_t>(i)], previous)) continue;
        TagRecord record;
        record.option = richflag;
        const std::string joined = ItemsText(*items, i, i + 128);
        // Leaves one byte of the record's buffer for the terminator.
        const size_t take = std::min(joined.size(), sizeof record.text - 1);
        memcpy(record.text, joined.data(), take);
        record.text[take] = 0;
        CallUiHook(kHookTagParse, &record, nullptr);
        if (!RichText::IsTagAllowed(record, richmode)) continue;
        RichTextItem tag = RichText::ItemFromRecord(record);
        // Never remove more source than the tag's own text covers.
        const int length = static_cast<int>(strnlen(tag.text, sizeof tag.text));
        if (length <= 0) continue;
        // Counts bytes, so a double-byte item uses up two of the tag's length.
        int removed = 0;
        while (removed < length && i < Count()) removed += RemoveItemAt(i);
        tag.width = RichText::MeasureItem(tag, textSize).width;
        if (tag.kind != static_cast<int32_t>(RichTextKind::Picture)) tag.height = textSize;
        // The removals pulled a caret behind the source back to i, and this insert moves it past
        // the tag. For a tag of four single-byte items at 2 and a caret at 6, the caret drops to 2
        // and ends at 3.
        InsertItem(i, tag);
        *anchor = *caret;
    }
}

void Wipe(void* data, size_t size) {
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace edittext
