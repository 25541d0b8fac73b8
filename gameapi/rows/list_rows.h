#pragma once
// The owner-drawn rows of the game's lists (hook 17 for list kinds 103 and
// up). Each kind is a small fixed layout: a column table {offset, width, box,
// colour, alignment, field} drawn from one row, plus a few pictures (person
// markers, sex symbols, heads, selection fills). Rows whose source lives in
// the game-API layer or below (near players and teams, the player's team,
// chat partners, old characters, transports, emblems, the block list) are
// read directly; feature lists come from WorldFeatures::GetListRow.
#include <cstdint>

#include "ui/widget/ui_hooks.h"

class IDisplay;
struct ListRow;

// How a column turns the row into its text.
enum class RowCell : uint8_t {
    Text,          // text[field]
    Number,        // number[field] in decimal
    Rank,          // the row index + 1
    Profession,    // GetProfessionName(number[field], number[field2])
    Days,          // "%d天" of number[field] seconds / 86400
    Seconds,       // "%d秒" of number[field]
    Grade,         // "B", "A", "S", "SS" for number[field] 1..4
    NoneOrNumber,  // "无" for 0, else the number
};

struct RowColumn {
    int16_t offset = 0;
    int16_t width = 0;  // 0 or less: the cell's width less this many
    int8_t top = 1;     // box top below the cell's y
    int8_t height = 20; // 0: the cell's height
    uint8_t align = 5;  // display text flags (1 centre, 4 middle, 5 both, 6 right and middle)
    uint32_t colour = 0;  // 0: the row's colour
    RowCell cell = RowCell::Text;
    int8_t field = 0;
    int8_t field2 = 0;
};

struct RowLayout {
    int kind = 0;
    int maxRows = -1;        // rows at or past it draw nothing (-1: any)
    bool needsText = false;  // a row whose first text is empty draws nothing
    const RowColumn* columns = nullptr;
    int count = 0;
    const char* background = nullptr;  // drawn at the cell's corner under the texts
};

// The column table of a feature list kind; null for kinds with routines of
// their own or without a layout.
const RowLayout* FindRowLayout(int kind);

// Draws one column of a row into the cell.
void DrawRowColumn(IDisplay& display, const UiItemDrawRecord& cell, const RowColumn& column, const ListRow& row,
                   int index);
// Draws a whole feature row by its layout; false when nothing was drawn (no
// layout for the kind, no row at the index).
bool DrawFeatureListRow(const UiItemDrawRecord& record, IDisplay& display);

// Copies at most max bytes of text (which need not be terminated) into out,
// cut at a character boundary and terminated.
void CopyRowText(char* out, int outSize, const char* text, int max);
// The text cut to width pixels (6 a byte at size 12) with ".." when longer.
void CutRowTextToWidth(char* out, int outSize, const char* text, int width);

// Installs the row routines of every list kind into hook 17's table.
void RegisterListRowRoutines();
