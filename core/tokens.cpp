/*
 * Cuts text into tokens or lines and computes integer expressions. The caller owns the position:
 * each read starts there and moves it on, so repeated calls walk through the text. A number token
 * is first copied out and then evaluated in two passes, one that reorders it into postfix form by
 * operator precedence and one that runs the result on a value stack. Tokens live in two static
 * buffers, so the readers are not meant for use from several threads at once.
 */
#include "core/tokens.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTokenSize = 256;
constexpr int kStackSize = 512;

char g_numberToken[kTokenSize];
// Separate from the number buffer, so reading a number leaves the last text token intact.
char g_textToken[kTokenSize];

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

void ReadToken(const char* text, int* position, char* out) {
    out[0] = 0;
    if (!text || !position || *position < 0) return;
    int p = *position;
    // The position never moves past the terminator.
    for (int i = 0; i < p; ++i)
        if (!text[i]) {
            // A position beyond the end is pulled back to the terminator, and the read then gives
            // an empty token.
            p = i;
            break;
        }
    while (text[p] && IsSeparator(text[p])) ++p;
    int n = 0;
    while (text[p] && !IsSeparator(text[p])) {
        // Bytes past 255 are dropped but still stepped over, so the next read does not start
        // inside this token.
        if (n < kTokenSize - 1) out[n++] = text[p];
        ++p;
    }
    out[n] = 0;
    *position = p;
}

struct Entry {
    int32_t value;
    int32_t kind;  // 1 operator, 2 operand
};

struct Stack {
    Entry e[kStackSize];
    int top = -1;
    void Push(int32_t v, int32_t k) {
        // A full stack drops the entry. Expressions stay below that: a token has at most 255
        // bytes, and each entry uses up at least one.
        if (top + 1 < kStackSize) e[++top] = {v, k};
    }
};

int OpIndex(char c) {
    switch (c) {
        case '+': return 0;
        case '-': return 1;
        case '*': return 2;
        case '/': return 3;
        case '(': return 4;
        case ')': return 5;
        case '#': return 6;
        default: return -1;
    }
}

// Relation of the stacked operator (row) to the incoming one (column).
constexpr char kRelation[7][8] = {
    ">><<<>>", ">><<<>>", ">>>><>>", ">>>><>>", "<<<<<=E", ">>>>E>>", "<<<<<E=",
};

// Works on unsigned values so that overflow wraps instead of being undefined; only division goes
// back to signed, and it rounds toward zero.
uint32_t Apply(char op, uint32_t left, uint32_t right, bool* fail) {
    switch (op) {
        case '+': return left + right;
        case '-': return left - right;
        case '*': return left * right;
        case '/': {
            int32_t l = static_cast<int32_t>(left), r = static_cast<int32_t>(right);
            if (r == 0) {
                std::printf("Error: zero devide error\n");
                *fail = true;
                return 0;
            }
            if (l == INT32_MIN && r == -1) return left;  // wraps as the hardware would not
            return static_cast<uint32_t>(l / r);
        }
    }
    *fail = true;
    return 0;
}

}  // namespace

// From position 0, "12, 30" gives 12 and position 2; the next call skips the comma and space and
// gives 30. An empty token evaluates to 0.
int ReadNumberToken(const char* text, int* position) {
    ReadToken(text, position, g_numberToken);
    return EvaluateExpression(g_numberToken);
}

// The result points into a static buffer and holds only until the next call.
const char* ReadTextToken(const char* text, int* position) {
    ReadToken(text, position, g_textToken);
    return g_textToken;
}

// In "ab\r\ncd\r\n" (length 8) the calls give "ab" with position 4, "cd" with position 8, then -2.
int ReadTextLine(const char* text, int* position, int textLength, char* line, int lineSize) {
    if (line && lineSize >= 0) line[0] = 0;
    if (!text || !position || !line || lineSize < 0) return -2;
    int p = *position < 0 ? 0 : *position;
    if (p >= textLength) return -2;
    int cr = p;
    while (cr < textLength && text[cr] != '\r') ++cr;
    if (cr >= textLength) {
        *position = textLength;
        return 0;
    }
    // lineSize excludes the terminator, so line needs lineSize + 1 bytes. The rest of a longer
    // line is skipped.
    int n = cr - p < lineSize ? cr - p : lineSize;
    std::memcpy(line, text + p, static_cast<size_t>(n));
    line[n] = 0;
    p = cr + 1;
    if (p < textLength && text[p] == '\n') ++p;
    *position = p;
    return 0;
}

int EvaluateExpression(const char* token) {
    if (!token) return 0;
    char work[kTokenSize + 8];
    size_t len = strnlen(token, kTokenSize - 1);
    std::memcpy(work, token, len);
    // The semicolons end the expression and keep the look-ahead at p[1] and p[2] inside work. The
    // 7 bytes include the terminator.
    std::memcpy(work + len, ";;;;;;", 7);

    // Operator-precedence parse into postfix order.
    Stack ops, out;
    // The '#' marks the bottom of the operator stack; parsing ends when it meets the closing one.
    ops.Push('#', 1);
    const char* p = work;
    bool done = false;
    while (!done) {
        char op;
        char c = *p;
        if (c >= '0' && c <= '9') {
            uint32_t v = 0;
            // "0x1F" gives 31, but "010" is decimal 10. Large values wrap to 32 bits, so
            // 0xFFFFFFFF gives -1.
            if (c == '0' && (p[1] == 'x' || p[1] == 'X')) {
                p += 2;
                for (;; ++p) {
                    char h = *p;
                    int d = (h >= '0' && h <= '9')   ? h - '0'
                            : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                     : -1;
                    if (d < 0) break;
                    v = v * 16 + static_cast<uint32_t>(d);
                }
            } else {
                for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
            }
            out.Push(static_cast<int32_t>(v), 2);
            continue;
        }
        if (c == '\'') {
            if (p[1] == 0 || p[2] != '\'') return 0;
            // Quoted bytes are signed: 'A' gives 65, byte 0xB0 gives -80.
            out.Push(static_cast<signed char>(p[1]), 2);
            p += 3;
            continue;
        }
        if (c == ';') {
            // p stays on the semicolon, so the end mark is offered again until the stack is empty.
            op = '#';
        } else if (OpIndex(c) >= 0 && c != '#') {
            op = c;
            ++p;
        } else {
            return 0;
        }
        for (;;) {
            if (ops.top < 0) return 0;
            char top = static_cast<char>(ops.e[ops.top].value);
            // '<' stacks the new operator, '>' first moves the stacked one to the output, '='
            // closes a bracket or the whole expression, and 'E' makes the result 0. So "2+3*4"
            // becomes 2 3 4 * + and gives 14, and "10-4-3" gives 3.
            char rel = kRelation[OpIndex(top)][OpIndex(op)];
            if (rel == '<') {
                ops.Push(op, 1);
                break;
            }
            if (rel == '>') {
                out.Push(top, 1);
                --ops.top;
                continue;
            }
            if (rel == '=') {
                --ops.top;
                if (op == '#') done = true;
                break;
            }
            return 0;
        }
    }

    // Evaluate the postfix sequence.
    Stack values;
    for (int i = 0; i <= out.top; ++i) {
        const Entry& e = out.e[i];
        if (e.kind == 2) {
            values.Push(e.value, 2);
            continue;
        }
        // The right operand was pushed last and comes off first. A missing operand counts as 0,
        // which makes "-5" work as 0 - 5.
        uint32_t right = values.top >= 0 ? static_cast<uint32_t>(values.e[values.top--].value) : 0;
        uint32_t left = values.top >= 0 ? static_cast<uint32_t>(values.e[values.top--].value) : 0;
        bool fail = false;
        uint32_t r = Apply(static_cast<char>(e.value), left, right, &fail);
        if (fail) return 0;
        values.Push(static_cast<int32_t>(r), 2);
    }
    return values.top >= 0 ? values.e[values.top].value : 0;
}
