#pragma once
// A feature case on the world-message fixture: the modules under test on
// their own hub (installed, their script names bound), the UI events as the
// script sees them (typed arguments), every request sent with its whole
// record, and the lines the system shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "gameapi/ui_event_fire.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"

extern "C" {
#include <lua.h>
}

namespace featuretest {

// One request as it left: its id and the bytes of its whole record.
struct Sent {
    int id;
    std::vector<uint8_t> rec;
    // The sender's own buffer, for checking that a secret is wiped after
    // sending (valid only while the sender keeps that buffer).
    const uint8_t* live = nullptr;
    int U8(int at) const { return rec.at(static_cast<size_t>(at)); }
    int I8(int at) const { return static_cast<int8_t>(rec.at(static_cast<size_t>(at))); }
    int U16(int at) const { return bytes::LoadLe16(Check(at, 2)); }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(Check(at, 4))); }
    std::vector<uint8_t> Head(int n) const { return {rec.begin(), rec.begin() + std::min<size_t>(n, rec.size())}; }
    // An item reference: {code, slot, id, count}.
    std::vector<int> Pos(int at) const { return {U8(at), U8(at + 1), I32(at + 2), U16(at + 6)}; }

private:
    const uint8_t* Check(int at, int n) const {
        (void)rec.at(static_cast<size_t>(at + n - 1));
        return rec.data() + at;
    }
};

// The tap is a plain function: it reaches the running case's events here.
inline worldmsg::Events* g_tapEvents = nullptr;

class FeatureMsgTest : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        g_tapEvents = &events;
        SetGameUiEventTap([](int index, const UiEventArgs& args) {
            if (g_tapEvents) g_tapEvents->uiEvents.push_back({index, args.ToScriptText()});
        });
        SetRequestObserver([this](int id, const uint8_t* r) {
            const int size = std::max(recordBytes, ClientMessageMeta(id) ? ClientMessageMeta(id).RecordSize() : 0);
            sent.push_back({id, std::vector<uint8_t>(r, r + size), r});
        });
    }
    void TearDown() override {
        SetGameUiEventTap(nullptr);
        g_tapEvents = nullptr;
        SetRequestObserver(nullptr);
        if (installed_) hub.Uninstall();
        installed_ = false;
        WorldMsgTest::TearDown();
    }
    // Adds the modules in the game's order, installs the hub and binds their
    // script names on the case's script host.
    void InstallModules(std::initializer_list<FeatureModule*> modules, bool bindScripts = true) {
        for (FeatureModule* m : modules) hub.Add(*m);
        hub.Install();
        installed_ = true;
        ASSERT_NE(data_->scriptHost(), nullptr);
        if (bindScripts) hub.RegisterAll(*data_->scriptHost());
    }

    std::vector<std::string> Ui(int index) const {
        std::vector<std::string> out;
        for (const auto& e : events.uiEvents)
            if (e.index == index) out.push_back(e.text);
        return out;
    }
    std::string LastUi(int index) const {
        auto all = Ui(index);
        return all.empty() ? std::string("(none)") : all.back();
    }
    std::vector<Sent> SentOf(int id) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.id == id) out.push_back(s);
        return out;
    }
    // The first n bytes of the last request of an id (empty when none).
    std::vector<int> Last(int id, int n) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->id == id) return std::vector<int>(it->rec.begin(), it->rec.begin() + n);
        return {};
    }
    std::string LastLine() const { return events.lines.empty() ? "" : events.lines.back().text; }

    FeatureModules hub;
    std::vector<Sent> sent;
    // How much of a request without a description is kept (its buffer holds 32 KiB).
    int recordBytes = 256;

private:
    bool installed_ = false;
};

}  // namespace featuretest
