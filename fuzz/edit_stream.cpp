// The three edits (EDIT, RICHEDIT, MULTIEDIT) fed a stream of characters,
// keys, pastes, inserts, mouse positions, wheel turns, selection colours and
// updates decoded from the input. After every step:
// - the text stays within maxChar (a numeric EDIT shows its whole clamped
//   value; the rich edits count the summed bytes of their items);
// - caret and anchor stand on character boundaries: between bytes of whole
//   characters for EDIT (unless a lead byte waits for its trail), between
//   items for the rich edits;
// - a password EDIT's caption holds only "*";
// - after an update, the multi-line edit's lines cover every position once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_util.h"
#include "tests/ui/classes/support/fake_clipboard.h"
#include "tests/ui/classes/support/test_tags.h"
#include "ui/classes/edit.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/rich_edit.h"

namespace {

// Aborts so that the fuzzer records a broken rule as a crash and keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& text, int caret, int anchor) {
    fprintf(stderr, "edit_stream: %s (text [%s] caret %d anchor %d)\n", what, text.c_str(), caret, anchor);
    abort();
}

void CheckEdit(EDIT* e, bool password) {
    const std::string& t = e->Caption();
    if (!(e->GetEditMethod() & kEditNumeric) && static_cast<int>(t.size()) > e->MaxChar())
        Fail("text longer than maxChar", t, e->Caret(), e->Anchor());
    for (int pos : {e->Caret(), e->Anchor()}) {
        if (pos < 0 || pos > static_cast<int>(t.size())) Fail("position outside the text", t, e->Caret(), e->Anchor());
        const bool waiting = pos > 0 && IsDbcsLeadByte(t.c_str(), pos - 1);
        if (!waiting && pos < static_cast<int>(t.size()) && IsDbcsTrailByte(t.c_str(), pos))
            Fail("position inside a character", t, e->Caret(), e->Anchor());
    }
    // The report is given an empty text and zero positions here, unlike the other checks.
    if (password)
        for (char c : t)
            if (c != '*') Fail("password caption shows text", "", 0, 0);
}

// Caret and anchor count items, not bytes, and n itself is valid: it is the place after the last
// item.
void CheckItems(const std::vector<RichTextItem>& items, int maxChar, int caret, int anchor, const std::string& text) {
    if (edittext::ItemsTextLength(items) > maxChar) Fail("items longer than maxChar", text, caret, anchor);
    const int n = static_cast<int>(items.size());
    if (caret < 0 || caret > n || anchor < 0 || anchor > n) Fail("position outside the items", text, caret, anchor);
    // strnlen returns the full array size only when no terminator was found, so a text may fill at
    // most one byte less than its array.
    for (const RichTextItem& item : items)
        if (strnlen(item.text, sizeof item.text) == sizeof item.text) Fail("item text unterminated", text, caret, anchor);
}

void CheckLines(MULTIEDIT* m) {
    const auto& lines = m->Lines();
    const int n = static_cast<int>(m->Items().size());
    if (lines.empty()) Fail("no lines", m->GetText(), m->Caret(), m->Anchor());
    int next = 0;
    for (const RichTextLine& l : lines) {
        if (l.first != next || l.last < l.first) Fail("lines not contiguous", m->GetText(), m->Caret(), m->Anchor());
        next = l.last + 1;
    }
    if (next != n + 1) Fail("lines miss the end position", m->GetText(), m->Caret(), m->Anchor());
    if (m->CaretLine() < 0 || m->CaretLine() >= m->LineCount())
        Fail("caret line outside the lines", m->GetText(), m->Caret(), m->Anchor());
}

// Writes kind 5 as a colour tag and other kinds as a font tag, always with two digits: negative
// values become 00 and 107 becomes 07. The length is taken from the finished text, so it stays
// right if snprintf had to cut it.
int WriteTag(void* record, WIDGET*) {
    auto* r = static_cast<TagRecord*>(record);
    snprintf(r->text, sizeof r->text, r->kind == 5 ? "/C%02d" : "/F%02d", r->value < 0 ? 0 : r->value % 100);
    r->length = static_cast<int32_t>(strlen(r->text));
    return 1;
}

// Packs y into the upper and x into the lower 16 bits, as mouse messages carry them. The masks
// keep a negative x from spilling into y: (-8, -10) gives 0xFFF6FFF8.
intptr_t Point(int x, int y) { return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uitest::FakeClipboard clipboard;
    static bool ready = false;
    if (!ready) {
        edittext::SetClipboard(&clipboard);
        ready = true;
    }
    if (size < 2) return 0;
    // Hooks are set per input further down; without this, one input's cipher would still act on
    // the next.
    ClearUiHooks();
    // The top two bits give 0 to 3, and 3 wraps to 0, so EDIT gets two of the four values.
    const int kind = (data[1] >> 6) % 3;  // 0 EDIT, 1 RICHEDIT, 2 MULTIEDIT
    const bool password = kind == 0 && (data[0] & 1);
    if (kind == 0 && (data[0] & 2)) {
        // XOR with one constant undoes itself, so the same function serves both hooks. It writes
        // no more than capacity bytes, then reports the number written through capacity.
        auto flip = [](void* record, WIDGET*) {
            auto* r = static_cast<UiCipherRecord*>(record);
            const int n = r->length < r->capacity ? r->length : r->capacity;
            for (int i = 0; i < n; ++i) r->output[i] = static_cast<char>(r->text[i] ^ 0x33);
            r->capacity = n;
            return 1;
        };
        SetUiHook(kHookEncipher, flip);
        SetUiHook(kHookDecipher, flip);
    }
    if (kind != 0) {
        uitest::InstallTestTagHook();
        SetUiHook(kHookTagWrite, WriteTag);
    }
    // Gives 1 to 40, never 0: a low part of 63 becomes 23, then 24.
    const int maxChar = 1 + (data[1] & 0x3F) % 40;
    size_t i = 2;
    // Yields 0 once the input is used up, so a last operation without an argument still runs.
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    // Copies without moving i, so pasted or inserted bytes are read again as the following steps.
    // Since i never passes size, the subtraction cannot wrap.
    auto bytes = [&](size_t n) {
        n = std::min(n, size - i);
        std::string s(reinterpret_cast<const char*>(data + i), n);
        return s;
    };

    if (kind == 0) {
        auto* e = new EDIT;
        e->ResetProperties();
        e->SetRectRaw({0, 0, 120, 20});
        e->SetCaptionRectRaw({2, 2, 100, 16});
        // A password edit gets a fixed value; otherwise bits 2 to 7 of byte 0 choose it.
        e->SetProperty(PropValue(29, 0, password ? 0x2F : (data[0] >> 2) & 0x3F, nullptr));
        e->SetProperty(PropValue(95, 0, maxChar, nullptr));
        while (i < size) {
            const uint8_t op = next();
            const uint8_t arg = next();
            switch (op % 8) {
            case 0:
            case 1: e->OnChar(arg, 0, 0); break;
            // Bits 5 and 6 of op become 4 and 8 in the second argument: op 0x22 passes 4, op 0x42
            // passes 8.
            case 2: e->OnKeyDown(arg % 0x30, (op >> 3) & 0xC, 0); break;
            case 3: clipboard.text = bytes(arg % 12); e->Paste(); break;
            case 4: e->InsertText(bytes(arg % 8), op >> 6); break;
            case 5: e->HandleMessage(kMsgLButtonDown, 0, static_cast<intptr_t>(arg)); break;
            // x runs from -60 to 450, so a drag can leave the 120-wide edit on both sides.
            case 6: e->HandleMessage(kMsgMouseMove, 0, static_cast<intptr_t>(arg) * 2 - 60); break;
            case 7: e->Copy(); e->Update(0.05); break;
            }
            CheckEdit(e, password);
        }
        e->Release();
        return 0;
    }

    RICHEDIT* r = nullptr;
    MULTIEDIT* m = nullptr;
    WIDGET* w = nullptr;
    // w, ops and r or m point to the same object, so the single Release at the end serves them
    // all.
    edittext::TextEditOps* ops = nullptr;
    if (kind == 1) {
        r = new RICHEDIT;
        w = r;
        ops = r;
    } else {
        m = new MULTIEDIT;
        w = m;
        ops = m;
    }
    w->ResetProperties();
    w->SetRectRaw({0, 0, 120, 40});
    // The third value varies from 69 to 100, so lines can break at different places from input to
    // input.
    w->SetCaptionRectRaw({2, 2, 100 - (data[0] & 0x1F), 36});
    w->textsize_ = 12 + (data[0] >> 5);
    w->SetProperty(PropValue(95, 0, maxChar, nullptr));
    if (m) m->returnFlag_ = data[0] & 7;
    // Lines are checked only after Update, because until then they may still describe the text
    // before the last edit.
    auto check = [&](bool updated) {
        if (r) CheckItems(r->Items(), maxChar, r->Caret(), r->Anchor(), r->GetText());
        if (m) {
            CheckItems(m->Items(), maxChar, m->Caret(), m->Anchor(), m->GetText());
            if (updated) CheckLines(m);
        }
    };
    while (i < size) {
        const uint8_t op = next();
        const uint8_t arg = next();
        bool updated = false;
        switch (op % 8) {
        case 0:
        case 1: w->OnChar(arg, 0, 0); break;
        case 2: w->OnKeyDown(arg % 0x30, (op >> 3) & 0xC, 0); break;
        case 3: clipboard.text = bytes(arg % 16); ops->Paste(); break;
        case 4: ops->InsertText(bytes(arg % 10), op >> 6); break;
        case 5: w->HandleMessage(kMsgLButtonDown, 0, Point(arg - 8, (op >> 3) * 3 - 10)); break;
        case 6: w->HandleMessage(kMsgMouseMove, 0, Point(arg - 20, (op >> 3) * 4 - 20)); break;
        case 7:
            // The low three bits already chose case 7, so the upper five choose the action here.
            switch ((op >> 3) % 6) {
            case 0: ops->Copy(); break;
            case 1: ops->Cut(); break;
            case 2: w->HandleMessage(kMsgLDoubleClick, 0, 0); break;
            // The signed argument goes in the upper half, as wheel messages carry it: 0x78 turns
            // by 120, 0x88 by -120.
            case 3: w->HandleMessage(kMsgWheel, static_cast<intptr_t>(static_cast<int8_t>(arg)) << 16, 0); break;
            case 4:
                // Odd arguments pass a colour from 0 to 127, even ones a font from -1 to 126, so
                // the value below zero is tried too.
                if (m) {
                    if (arg & 1)
                        m->SetSelectionColor(arg >> 1);
                    else
                        m->SetSelectionFont((arg >> 1) - 1);
                }
                break;
            default: w->SetText(bytes(arg % 24)); break;
            }
            // Runs after each of these actions, so the line check sees the layout that follows it.
            w->Update(0.05);
            updated = true;
            break;
        }
        check(updated);
    }
    w->Release();
    return 0;
}
