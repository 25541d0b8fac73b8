/*
 * Finds the type of an item id by scanning a fixed table, and builds random codes by scaling
 * YxRand draws onto a character set. FindItemIdRange turns the row index from FindItemIdRangeRow
 * into a pointer into the static table, so callers must not free it. The two jobs share no state.
 */
#include "core/item_id_ranges.h"

#include "core/random.h"

namespace {

// Rows are searched in this order; the 20478..21172 islands of type 0 sit
// after the type-1 rows that surround them, so order matters only for overlaps.
constexpr ItemIdRange kRanges[] = {
    {0, 1001, 2000},   {1, 2001, 3000},   {3, 3001, 4000},   {2, 4001, 5000},
    {3, 6001, 8000},   {0, 8001, 9000},   {1, 9001, 9599},   {0, 9600, 9699},
    {1, 9700, 10000},  {3, 10001, 12000}, {3, 12001, 13000}, {3, 13001, 15000},
    {0, 15001, 20000}, {1, 20001, 20477}, {1, 20494, 20547}, {1, 20564, 20693},
    {1, 20711, 20862}, {1, 20881, 20927}, {1, 20948, 21024}, {1, 21041, 21157},
    {1, 21173, 24000}, {0, 24001, 25000}, {3, 25001, 26000}, {2, 26001, 27000},
    {0, 20478, 20493}, {0, 20548, 20563}, {0, 20694, 20710}, {0, 20863, 20880},
    {0, 20928, 20947}, {0, 21025, 21040}, {0, 21158, 21172}, {2, 27001, 27500},
    {1, 27501, 30000}, {0, 30001, 32000}, {1, 32001, 34000}, {3, 34001, 36000},
    {2, 36001, 37000}, {3, 37001, 38500}, {1, 38501, 40000}, {1, 40001, 42000},
    {3, 42001, 47000}, {1, 47001, 49000}, {3, 49001, 52000}, {3, 52001, 55000},
};
constexpr int kRangeCount = static_cast<int>(sizeof(kRanges) / sizeof(kRanges[0]));
static_assert(kRangeCount == 44);

// No L, O, l, o, 0 or 1: codes are read and typed by people.
constexpr char kCodeAlphabet[] = "ABCDEFGHIJKMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
constexpr int kCodeAlphabetSize = sizeof(kCodeAlphabet) - 1;
static_assert(kCodeAlphabetSize == 56);

}  // namespace

const ItemIdRange* ItemIdRangeTable() { return kRanges; }
int ItemIdRangeCount() { return kRangeCount; }

// Id 20480 passes the type-1 rows around it and matches row 24, type 0. Gaps exist: 5001 to 6000
// belong to no row and give -1.
int FindItemIdRangeRow(int id) {
    for (int i = 0; i < kRangeCount; ++i) {
        if (id >= kRanges[i].lo && id <= kRanges[i].hi) return i;
    }
    return -1;
}

const ItemIdRange* FindItemIdRange(int id) {
    int row = FindItemIdRangeRow(id);
    return row < 0 ? nullptr : &kRanges[row];
}

// Dividing by 32768, one more than the largest draw, keeps the index below 56: 16384 gives 28,
// 'e', and 32767 gives 55, '9'. The clamps hold other inputs inside the set.
char RandomCodeChar(int r) {
    if (r < 0) r = 0;
    if (r > RandomGenerator::kMax) r = RandomGenerator::kMax;
    int index = static_cast<int>(static_cast<double>(kCodeAlphabetSize) * r / 32768.0);
    return kCodeAlphabet[index];
}

// A null out returns before any draw, leaving the random sequence where it was.
char* MakeRandomCode(char* out, int n) {
    if (!out) return out;
    int i = 0;
    for (; i < n; ++i) out[i] = RandomCodeChar(YxRand());
    out[i] = '\0';
    return out;
}
