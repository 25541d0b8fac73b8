#pragma once
// Which item type a low item id belongs to, and the random letter codes of the
// log-in request.

// One row of the built-in id table: ids lo..hi (both included) are of `type`.
struct ItemIdRange {
    int type;
    int lo;
    int hi;
};

// The table's rows in order, and their number.
const ItemIdRange* ItemIdRangeTable();
int ItemIdRangeCount();

// The first row, in table order, whose range holds `id`; nullptr when none does.
const ItemIdRange* FindItemIdRange(int id);

// Index of the row FindItemIdRange gives, -1 for none (tests and diagnostics).
int FindItemIdRangeRow(int id);

// Writes n characters of the look-alike-free alphabet into out and a
// terminating zero (out holds n + 1 bytes). n <= 0 writes only the zero.
// Draws from YxRand().
char* MakeRandomCode(char* out, int n);

// The character MakeRandomCode picks for one draw r in 0..32767.
char RandomCodeChar(int r);
