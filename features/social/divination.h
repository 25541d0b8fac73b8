#pragma once
// Divination: the script asks the server to begin (request 90 sub 11), the
// server opens the dialog (90 sub 10) and sends the result (90 sub 11); the
// fortune's text and luck come from ov_divine.bin.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"

class CResTable;

class Divination final : public FeatureModule {
public:
    static constexpr int kTextAt = 6, kTextBytes = 512;
    Divination();
    ~Divination() override;

    const char* Name() const override { return "Divination"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // Divination::Init: names and table

    void OnShowDialog(const uint8_t* body, int length);
    void OnResult(const uint8_t* body, int length);
    // The record at index (table order); luck 1 and "异常" without one.
    void GetDivineResult(int index, int& lucky, std::string& info) const;
    void BeginDivine();
    int32_t kind() const { return kind_; }
    void LoadTable();

private:
    std::unique_ptr<CResTable> table_;
    int32_t kind_ = 0;
};

// A record's text as the dialog shows it: "%%" is one "%", nothing else in
// the text is read as a format.
std::string FoldPercents(const std::string& text);
// The text of a record's field of `width` bytes as the dialog shows it:
// folded as above, then cut to the dialog's 511 bytes.
std::string DivineText(const char* field, int width);
