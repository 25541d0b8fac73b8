// The test server's items, social and hostile scenarios played in-process:
// each "send" line is built by field names from the message description,
// encoded and decoded as on the wire, each "raw" line decoded from its wire
// bytes, and both handed to the client's dispatcher. The cases assert what
// the player would see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/proto/codec.h"
#include "net/proto/typelib.h"
#include "ov_cs_layout.h"
#include "platform/gbk.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace {

// A field of a decoded record by dotted name.
bool FindField(TypeMeta meta, const std::string& path, int* offset, int* size, int* cls) {
    int base = 0;
    std::stringstream ss(path);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(ss, part, '.')) parts.push_back(part);
    for (size_t k = 0; k < parts.size(); ++k) {
        bool found = false;
        for (int i = 0; i < meta.EntryCount(); ++i) {
            TypeEntry e = meta.Entry(i);
            if (parts[k] != e.Name()) continue;
            found = true;
            const int off = meta.IsStruct() ? e.Offset() : 0;
            if (k + 1 == parts.size()) {
                *offset = base + off;
                *size = e.Size();
                *cls = e.Class();
                return true;
            }
            base += off;
            meta = meta.Nested(e);
            break;
        }
        if (!found) return false;
    }
    return false;
}

struct Played {
    int sent = 0, raw = 0, refused = 0;
    std::vector<std::string> marks;
};

class ScenarioReplay : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    }

    std::vector<uint8_t> Build(int id, const std::vector<std::string>& fields) {
        TypeMeta meta = ServerMessageMeta(id);
        EXPECT_TRUE(static_cast<bool>(meta)) << "no description of " << id;
        std::vector<uint8_t> rec(static_cast<size_t>(meta ? meta.RecordSize() : 0), 0);
        for (const std::string& f : fields) {
            const size_t eq = f.find('=');
            int offset = 0, size = 0, cls = 0;
            const bool known = eq != std::string::npos && meta && FindField(meta, f.substr(0, eq), &offset, &size, &cls);
            EXPECT_TRUE(known) << "message " << id << ": unknown field " << f;
            if (!known || offset + size > static_cast<int>(rec.size())) continue;
            const std::string value = f.substr(eq + 1);
            if (cls == kTypeClassString) {
                const std::string gbk = platform::Utf8ToGbk(value);
                std::memcpy(rec.data() + offset, gbk.data(), std::min(gbk.size(), static_cast<size_t>(size - 1)));
            } else {
                const int64_t v = std::strtoll(value.c_str(), nullptr, 0);
                std::memcpy(rec.data() + offset, &v, static_cast<size_t>(std::min(size, 8)));
            }
        }
        return rec;
    }

    // Decodes wire bytes and dispatches; false when the codec refused them.
    bool Deliver(int id, const std::vector<uint8_t>& wire) {
        std::vector<uint8_t> area(kReceiveAreaSize);
        const int n = DecodeServerMessage(id, area.data(), static_cast<int>(area.size()), wire.data(), static_cast<int>(wire.size()), 0);
        if (n < 0) return false;
        Send(id, area.data(), n);
        return true;
    }

    Played Play(const std::string& name) {
        Played p;
        const std::filesystem::path file = yxtest::SourceDir() / "content/testserver/scenarios" / (name + ".txt");
        std::ifstream in(file);
        EXPECT_TRUE(in.good()) << "missing scenario " << file;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string verb;
            if (!(words >> verb) || verb[0] == '#') continue;
            if (verb == "mark") {
                std::string m;
                words >> m;
                p.marks.push_back(m);
            } else if (verb == "send") {
                int id = -1;
                words >> id;
                std::vector<std::string> fields;
                for (std::string f; words >> f;) fields.push_back(f);
                const std::vector<uint8_t> rec = Build(id, fields);
                std::vector<uint8_t> wire(rec.size() + 8192);
                const int e = EncodeServerMessage(id, wire.data(), static_cast<int>(wire.size()), rec.data(), static_cast<int>(rec.size()), 0);
                EXPECT_GE(e, 0) << line;
                wire.resize(static_cast<size_t>(std::max(e, 0)));
                EXPECT_TRUE(Deliver(id, wire)) << line;
                ++p.sent;
            } else if (verb == "raw") {
                int id = -1;
                std::string hex;
                words >> id >> hex;
                std::vector<uint8_t> wire;
                for (size_t i = 0; i + 1 < hex.size(); i += 2) wire.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                if (!Deliver(id, wire)) ++p.refused;
                ++p.raw;
            } else if (verb == "expect") {
                // Requests are checked by the whole-client run.
            } else {
                ADD_FAILURE() << "unknown scenario line: " << line;
            }
        }
        return p;
    }

    const worldmsg::ChatLineRec* Line(const std::string& text) const {
        for (const auto& l : events.lines)
            if (l.text == text) return &l;
        return nullptr;
    }
};

}  // namespace

TEST_F(ScenarioReplay, SocialShowsEveryChannel) {
    const Played p = Play("social");
    EXPECT_EQ(p.marks.front(), "chat");
    struct Want {
        const char* text;
        int channel;
    };
    const Want wants[] = {{"大家好", 128},   {"队伍频道", 128}, {"悄悄话", 64},   {"回答", 128},
                          {"家族频道", 8},   {"帮会频道", 32},  {"世界频道", 128}, {"地图频道", 256},
                          {"团体频道", 16},  {"头顶气泡", 1},   {"自建频道", 512}, {"举报成功！", 1},
                          {"您的广播已发送成功，需要等待30秒!", 1},                {"阵营频道", 4096},
                          {"联盟频道", 2048}, {"战场频道", 0x8000}, {"系统公告", 1}, {"操作完成", 1},
                          {"按时锁定成功！", 1}};
    for (const Want& w : wants) {
        const auto* l = Line(w.text);  // literals are GBK already
        ASSERT_NE(l, nullptr) << w.text;
        EXPECT_EQ(l->channel, w.channel) << w.text;
    }
    EXPECT_TRUE(events.CountEvent(1276) == 1 || data_->GetMsgQueue(1276).Contains(1276));  // the private line
    EXPECT_TRUE(data_->GetMsgQueue(1440).Contains(1440));                                   // the radio text
    EXPECT_EQ(data_->messageBoxCode(), 0);                                     // the security warning
    EXPECT_EQ(CountInLog("Unknown cmd type_90"), 1);                           // a feature sub-type
}

TEST_F(ScenarioReplay, ItemsReachTheContainers) {
    const Played p = Play("items");
    EXPECT_GT(p.sent, 10);
    EXPECT_TRUE(Line("你的生命值过低!"));
    EXPECT_EQ(g_pItemMgr->GetMoney(-1), 0x105A);
    EXPECT_TRUE(events.HasEvent(1227, 0, 0));
    EXPECT_TRUE(events.HasEvent(1436, 0, 0));
    EXPECT_TRUE(Line("寄售彩玉失败: 您已经寄售了5笔彩玉"));
    EXPECT_TRUE(Line("商店名无效，请重新输入商店名称！"));
}

TEST_F(ScenarioReplay, HostileEndsWithTheClientWorkingAndNoScriptRun) {
    ScriptHost* host = data_->scriptHost();
    ASSERT_NE(host, nullptr);
    host->DoString("sentinel = nil");
    const Played p = Play("hostile");
    EXPECT_GT(p.raw, 5);
    EXPECT_EQ(p.marks.back(), "texts-done");
    EXPECT_EQ(host->DoString("assert(sentinel == nil)"), 0);
    // Every text arrived as it was, quotes and all.
    EXPECT_TRUE(Line("'"));
    EXPECT_TRUE(Line("]]"));
    EXPECT_TRUE(Line("');sentinel=1;--"));
    // The client still handles messages afterwards.
    events.lines.clear();
    worldmsg::Body b(ov_cs::SvrSystemNotice::kSize);
    b.U8(0, 'e').Text(ov_cs::SvrSystemNotice::text, "still here");
    Send(13, b);
    EXPECT_TRUE(Line("still here"));
}
