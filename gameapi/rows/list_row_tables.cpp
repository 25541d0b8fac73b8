// The column tables of the feature lists, one row a column: where the text
// box sits in the cell, how it is aligned and coloured, and which field of
// the row it shows.
#include <iterator>

#include "gameapi/rows/list_rows.h"

namespace {

// Colours carry alpha in the top byte. A column whose colour is 0 takes the row's own colour when
// drawn, so these constants are for columns that must keep one colour whatever the row says.
constexpr uint32_t kGreen = 0xFF00FF00u, kYellow = 0xFFFFFF00u, kResultGrey = 0xFF808080u;

// Builds one column from plain ints and narrows them: offset and width to 16 bits, top, height and
// the two fields to 8 signed bits. The casts hide an overflow, so keep top and height at 127 or
// less. A width or height of 0 or below is not a size of its own: the drawing then works from the
// row's size.
constexpr RowColumn Col(int offset, int width, RowCell cell = RowCell::Text, int field = 0, int field2 = 0,
                        int top = 1, int height = 20, int align = 5, uint32_t colour = 0) {
    RowColumn c;
    c.offset = static_cast<int16_t>(offset);
    c.width = static_cast<int16_t>(width);
    c.top = static_cast<int8_t>(top);
    c.height = static_cast<int8_t>(height);
    c.align = static_cast<uint8_t>(align);
    c.colour = colour;
    c.cell = cell;
    c.field = static_cast<int8_t>(field);
    c.field2 = static_cast<int8_t>(field2);
    return c;
}

// Rankings: the rank, the name, the entry's count.
constexpr RowColumn kRanking[] = {Col(2, 34, RowCell::Rank), Col(36, 101), Col(138, 125, RowCell::Number)};
constexpr RowColumn kName70[] = {Col(2, 70)};
constexpr RowColumn kName140[] = {Col(2, 140)};
constexpr RowColumn kVotes[] = {Col(2, 92), Col(94, 114, RowCell::Number)};
// Flower rankings: rank and name 16 high, level, profession, score.
constexpr RowColumn kFlowers[] = {
    Col(1, 30, RowCell::Rank, 0, 0, 3, 16), Col(33, 128, RowCell::Text, 0, 0, 3, 16),
    Col(163, 33, RowCell::Number, 0, 0, 3), Col(200, 53, RowCell::Profession, 1, 7, 3),
    Col(250, 100, RowCell::Number, 2, 0, 3)};
// The profession cell uses up two numbers, number 0 as the profession and number 1 as the level,
// so the plain number cells start at 2.
constexpr RowColumn kBattleField[] = {Col(1, 79), Col(80, 54, RowCell::Profession, 0, 1),
                                      Col(134, 56, RowCell::Number, 2), Col(190, 52, RowCell::Number, 3),
                                      Col(242, 77, RowCell::Number, 4)};
constexpr RowColumn kLandName[] = {Col(2, 180, RowCell::Text, 0, 0, 1, 20, 4)};
// A past war (date, land, challenger, outcome) from the row's left edge,
// within the history box's list (360 wide).
constexpr RowColumn kLandHistory[] = {Col(2, 356, RowCell::Text, 0, 0, 1, 20, 4)};
// The lands: city, lord, tax, members on line / in all; the wage book:
// member, position, wage in gold.
constexpr RowColumn kLands[] = {Col(2, 70, RowCell::Text, 0, 0, 1, 20, 4), Col(74, 110, RowCell::Text, 1, 0, 1, 20, 4),
                                Col(186, 70, RowCell::Number, 0), Col(258, 36, RowCell::Number, 1),
                                Col(296, 36, RowCell::Number, 2)};
constexpr RowColumn kWages[] = {Col(2, 110, RowCell::Text, 0, 0, 1, 20, 4), Col(114, 90, RowCell::Text, 1, 0, 1, 20, 4),
                                Col(206, 80, RowCell::Number, 0)};
// Text and number cells count their fields apart: field 1 is the second number in the third column
// but the second text in the last one. The last box starts at 485, five pixels before the score's
// box ends at 490.
constexpr RowColumn kInstanceRanking[] = {
    Col(0, 260, RowCell::Text, 0, 0, 1, 26, 1, kGreen),          Col(260, 50, RowCell::Grade, 0, 0, 1, 26, 1),
    Col(310, 50, RowCell::NoneOrNumber, 1, 0, 1, 26, 1, kGreen), Col(360, 50, RowCell::Seconds, 2, 0, 1, 26, 1),
    Col(410, 80, RowCell::Number, 3, 0, 1, 26, 1, kGreen),       Col(485, 70, RowCell::Text, 1, 0, 1, 26, 1)};
// Height 0 takes the row's full height. The profession comes from number 0 and the level from
// field2, here 7, which the drawing clamps to the last number a row has.
constexpr RowColumn kFightTeam[] = {Col(0, 60, RowCell::Text, 0, 0, 0, 0, 4), Col(70, 60, RowCell::Text, 1, 0, 0, 0, 4),
                                    Col(151, 60, RowCell::Profession, 0, 7, 0, 0, 4)};
// The PK tournament list: place, name, points, games, wins - losses.
constexpr RowColumn kPkList[] = {Col(0, 40, RowCell::Rank, 0, 0, 0, 0),       Col(30, 200, RowCell::Text, 0, 0, 0, 0),
                                 Col(219, 40, RowCell::Number, 0, 0, 0, 0),   Col(280, 40, RowCell::Number, 1, 0, 0, 0),
                                 Col(320, 28, RowCell::Number, 2, 0, 0, 0),   Col(340, 14, RowCell::Text, 1, 0, 0, 0, 4),
                                 Col(342, 28, RowCell::Number, 3, 0, 0, 0)};
// The boxes are placed by their offsets, so the order of entries need not run from left to right:
// the last entry, at 212, sits between the texts at 131 and 259.
constexpr RowColumn kQuizResults[] = {
    Col(1, 76, RowCell::Text, 0, 0, 3, 20, 5, kResultGrey),   Col(83, 42, RowCell::Number, 0, 0, 3, 20, 5, kResultGrey),
    Col(131, 76, RowCell::Text, 1, 0, 3, 20, 5, kResultGrey), Col(259, 76, RowCell::Text, 2, 0, 3, 20, 5, kResultGrey),
    Col(212, 42, RowCell::Number, 1, 0, 3, 20, 5, kResultGrey)};
constexpr RowColumn kRadio[] = {Col(0, 78, RowCell::Text, 0, 0, 4, 12, 5, kYellow),
                                Col(79, 85, RowCell::Text, 1, 0, 4, 12, 5, kYellow),
                                Col(165, 81, RowCell::Text, 2, 0, 4, 12, 5, kYellow)};
// A negative width is added to the row's width. In a row 200 wide this box starts at 10 and is 190
// wide, so it ends at the row's right edge; keep the width the negative of the offset.
constexpr RowColumn kGiftTitle[] = {Col(10, -10, RowCell::Text, 0, 0, 0, 0, 4)};
// Width 0 and height 0 give the text the whole row.
constexpr RowColumn kGiftCode[] = {Col(0, 0, RowCell::Text, 0, 0, 0, 0, 4)};
constexpr RowColumn kFamilyName[] = {Col(25, -25, RowCell::Text, 0, 0, 0, 0, 4)};
constexpr RowColumn kPetName[] = {Col(6, -6, RowCell::Text, 0, 0, 0, 0, 4)};
// The mountain teams: name, difficulty, members of the most, the password mark.
constexpr RowColumn kMtTeams[] = {Col(4, 170, RowCell::Text, 0, 0, 0, 0, 4), Col(178, 90, RowCell::Text, 1, 0, 0, 0, 4),
                                  Col(272, 60, RowCell::Text, 2, 0, 0, 0, 4),
                                  Col(336, 56, RowCell::Text, 3, 0, 0, 0, 4, kYellow)};

// The column count is taken from the array's type, so a table can grow without a count to update.
// The layout keeps a pointer to the columns, which must therefore be static arrays like those
// above. A maxRows of -1 sets no limit, and 10 lets the indices 0 to 9 draw.
template <size_t N>
constexpr RowLayout Layout(int kind, const RowColumn (&columns)[N], int maxRows = -1, bool needsText = false,
                          const char* background = nullptr) {
    return RowLayout{kind, maxRows, needsText, columns, static_cast<int>(N), background};
}

constexpr const char* kQuizResultBack = "res/uires/wisdomcompete/answerresultrankitem.gsa";

// One entry a kind; the lookup stops at the first match, so a second entry for the same kind would
// have no effect. A kind added here must also go into kFeatureKinds in list_rows.cpp, or its table
// is not registered for drawing.
const RowLayout kLayouts[] = {
    Layout(154, kRanking, 10, true),  Layout(155, kRanking, 10, true), Layout(161, kRanking, 10, true),
    Layout(163, kRanking, 10, true),  Layout(172, kRanking, -1, true), Layout(156, kName70),
    Layout(157, kName70),             Layout(162, kName70),            Layout(168, kName70),
    Layout(169, kName140),            Layout(170, kName140),           Layout(158, kVotes, 300),
    Layout(188, kFlowers, 11),        Layout(189, kFlowers, 11),       Layout(190, kFlowers, 11),
    Layout(191, kFlowers, 11),        Layout(192, kFlowers, 11),       Layout(193, kFlowers, 11),
    Layout(165, kBattleField),        Layout(176, kLandName),          Layout(177, kLandName),
    Layout(178, kLandHistory),        Layout(194, kLands, 4),          Layout(195, kWages, 300),
    Layout(179, kInstanceRanking),    Layout(182, kFightTeam),         Layout(183, kPkList),
    Layout(147, kQuizResults, -1, false, kQuizResultBack),  Layout(148, kQuizResults, -1, false, kQuizResultBack),
    Layout(149, kRadio),              Layout(137, kGiftTitle),         Layout(138, kGiftCode),
    Layout(135, kFamilyName),         Layout(196, kPetName),           Layout(197, kMtTeams),
};

}  // namespace

// Returns a pointer into the static table, valid for the whole run and not to be freed, or null
// for a kind without a table, which DrawFeatureListRow takes as nothing to draw.
const RowLayout* FindRowLayout(int kind) {
    for (const RowLayout& l : kLayouts)
        if (l.kind == kind) return &l;
    return nullptr;
}
