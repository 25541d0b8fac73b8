#pragma once
// IniText: the reader of the small INI-like resource files (avatar part
// files, DHConfig.ini, map lists, the tile configuration): bracketed
// sections, "key = value" lines, ";" and "#" comments, and free token lists
// with decimal, binary ("b101") and hexadecimal ("x1F") numbers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IniText {
public:
    // What GetNumber answers when no token is left.
    static constexpr int kNoNumber = 0x12345678;
    // Tokens and values are cut to this many bytes.
    static constexpr size_t kMaxToken = 255;

    // An empty reader, or one loaded from the path.
    explicit IniText(const char* path = nullptr);
    virtual ~IniText() = default;

    // Reads the whole file through the file manager (packages, then disk).
    // A file that cannot be opened leaves the reader empty; false then.
    bool Load(const char* path);
    // Takes the text itself (tests, fuzzing, embedded texts).
    void LoadText(std::string_view text);
    void Free();
    bool IsEmpty() const { return !loaded_; }

    // A reader over a copy of the section body (comments removed), or null.
    // With a name the body follows "<open>name<close>" and runs to the next
    // open character; later calls without restart find later sections of
    // the same name. Without a name the body is the whole text.
    std::unique_ptr<IniText> GetSection(const char* name, char open, char close, bool restart);
    // The next token, or nothing at the end of the text.
    std::optional<std::string> GetToken(bool restart);
    // The next token as a number, kNoNumber when none is left.
    int GetNumber(bool restart);
    // The value of "key = value" at the start of a line, or nothing.
    virtual std::optional<std::string> GetString(const char* key, bool restart);
    // The value as a decimal integer; 0 when the key is missing.
    int GetInt(const char* key, bool restart);

    const std::string& Text() const { return text_; }

protected:
    // A section reader of the same variant.
    virtual std::unique_ptr<IniText> NewReader() const { return std::make_unique<IniText>(); }

    std::string text_;
    bool loaded_ = false;
    size_t cursor_ = 0;
    size_t searchPos_ = 0;
};

// The tile configuration's reader: a missing key is also noted in the error
// trace (error.txt) for whoever edits the tile files.
class TileIniText : public IniText {
public:
    using IniText::IniText;
    std::optional<std::string> GetString(const char* key, bool restart) override;

protected:
    std::unique_ptr<IniText> NewReader() const override { return std::make_unique<TileIniText>(); }
};

// A token as GetNumber reads it: "b" binary, "x" hexadecimal, else decimal.
int IniTokenNumber(const char* token);
// The C library's string-to-integer reading (leading blanks, sign, digits),
// wrapping to 32 bits instead of overflowing.
int IniAtoi(const char* text);
