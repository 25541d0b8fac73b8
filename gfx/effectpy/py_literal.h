#pragma once
// Effect definition texts are Python literals. They are read with Python's
// literal reader and never run: calls, names, attribute access and anything
// else that is not a plain number, string, tuple or list are refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PyLiteral {
    enum Kind { kNone, kInt, kFloat, kStr, kTuple, kList, kOther };
    Kind kind = kNone;
    int64_t i = 0;
    double f = 0;
    std::string s;  // a string's bytes as the file held them (GBK)
    std::vector<PyLiteral> items;

    bool IsNumber() const { return kind == kInt || kind == kFloat; }
    double Number() const { return kind == kInt ? static_cast<double>(i) : f; }
};

// Texts longer than this are refused before Python sees them.
constexpr size_t kPyLiteralMaxText = 256 * 1024;

// Reads the text (bytes taken as Latin-1, so any byte is kept) as one literal.
// False with the reason in error for anything else. Starts the interpreter on
// the first call: isolated, without site packages or signal handlers.
bool ReadPyLiteral(std::string_view text, PyLiteral& out, std::string& error);
