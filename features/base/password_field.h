#pragma once
// A password typed into an edit widget: at most 15 characters are taken and
// the widget is left holding nothing; the copy wipes itself when it goes.
#include <cstring>

#include "net/requests/request_writer.h"

struct PasswordField {
    static constexpr int kMax = 15;
    char text[kMax + 1] = {};
    bool found = false;  // the widget exists
    PasswordField() = default;
    PasswordField(const PasswordField&) = delete;
    PasswordField& operator=(const PasswordField&) = delete;
    ~PasswordField() { WipeBytes(text, sizeof text); }
};

// Reads and empties the edit widget at path (nothing when there is none).
void TakePasswordField(const char* path, PasswordField& out);
