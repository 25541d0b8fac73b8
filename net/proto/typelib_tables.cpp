/*
 * Keeps the fixed table of built-in types and finds a row by name, ignoring case, or by position.
 * A row's position is its number, which library images store for entries and length types, so a
 * stored number leads back to a name, a C type and prefixes. Callers get pointers into the static
 * table, or null when nothing matches.
 */
#include <cstring>
#include <strings.h>

#include "net/proto/typelib.h"

namespace {

// The order is part of the image format: inserting or moving a row changes what stored numbers
// mean.
const TypeRow kRows[kTypeRowCount] = {
    {"union", "union", "st", "", 0, 0, 0},
    {"struct", "struct", "st", "", 1, 0, 0},
    {"char", "char", "c", "sz", 2, 1, 0},
    {"uchar", "unsigned char", "b", "sz", 3, 1, 0},
    {"short", "short", "n", "", 4, 2, 1},
    {"ushort", "unsigned short", "w", "", 5, 2, 1},
    {"int", "int", "i", "", 6, 4, 1},
    {"uint", "unsigned int", "dw", "", 7, 4, 1},
    {"long", "long", "l", "", 6, 4, 1},
    {"ulong", "unsigned long", "ul", "", 7, 4, 1},
    {"longlong", "longlong", "ll", "", 10, 8, 1},
    {"ulonglong", "ulonglong", "ull", "", 11, 8, 1},
    {"date", "int", "t", "", 12, 4, 1},
    {"time", "int", "t", "", 13, 4, 1},
    {"datetime", "int", "t", "", 14, 4, 1},
    {"money", "int", "m", "", 15, 4, 1},
    {"float", "float", "f", "", 16, 4, 1},
    {"double", "double", "d", "", 17, 8, 1},
    {"string", "char", "sz", "sz", 18, 1, 0},
};

}  // namespace

const TypeRow* TypeRowByName(const char* name) {
    if (!name) return nullptr;
    for (const TypeRow& r : kRows)
        if (strcasecmp(r.name, name) == 0) return &r;
    return nullptr;
}

const TypeRow* TypeRowByNumber(int row) { return row >= 0 && row < kTypeRowCount ? &kRows[row] : nullptr; }

int TypeRowNumber(const TypeRow* row) {
    if (!row || row < kRows || row >= kRows + kTypeRowCount) return -1;
    return static_cast<int>(row - kRows);
}
