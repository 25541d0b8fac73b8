// The test server's items, social and hostile scenarios played in-process:
// each "send" line is built by field names from the message description,
// encoded and decoded as on the wire, each "raw" line decoded from its wire
// bytes, and both handed to the client's dispatcher. The cases assert what
// the player would see. The test server reads the same files (ParseScenario).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/proto/codec.h"
#include "net/proto/typelib.h"
#include "ov_cs_layout.h"
#include "platform/gbk.h"
#include "tools/testserver/scenario_fields.h"
#include "tools/testserver/scenario_script.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace {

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

    std::vector<uint8_t> Build(int id, const std::vector<ScenarioField>& fields) {
        TypeMeta meta = ServerMessageMeta(id);
        EXPECT_TRUE(static_cast<bool>(meta)) << "no description of " << id;
        std::vector<uint8_t> rec(static_cast<size_t>(meta ? meta.RecordSize() : 0), 0);
        for (const ScenarioField& f : fields) {
            std::string why;
            EXPECT_TRUE(meta && WriteScenarioField(meta, rec, f, &why)) << "message " << id << ": " << why;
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

    // Plays the file, or its steps before the mark `until` when given.
    Played Play(const std::string& name, const std::string& until = "") {
        Played p;
        const std::filesystem::path file = yxtest::SourceDir() / "content/testserver/scenarios" / (name + ".scn");
        EXPECT_TRUE(std::filesystem::exists(file)) << "missing scenario " << file;
        const Scenario sc = ParseScenario(name, yxtest::ReadFile(file));
        EXPECT_TRUE(sc.errors.empty()) << ::testing::PrintToString(sc.errors);
        for (const ScenarioStep& step : sc.steps) {
            switch (step.kind) {
            case ScenarioStep::Kind::kMark:
                if (step.name == until) return p;
                p.marks.push_back(step.name);
                break;
            case ScenarioStep::Kind::kSend: {
                const int id = ScenarioMessageId(step.message, true);
                const std::vector<uint8_t> rec = Build(id, step.fields);
                std::vector<uint8_t> wire(rec.size() + 8192);
                const int e = EncodeServerMessage(id, wire.data(), static_cast<int>(wire.size()), rec.data(), static_cast<int>(rec.size()), 0);
                EXPECT_GE(e, 0) << "line " << step.line;
                wire.resize(static_cast<size_t>(std::max(e, 0)));
                EXPECT_TRUE(Deliver(id, wire)) << "line " << step.line;
                ++p.sent;
                break;
            }
            case ScenarioStep::Kind::kRaw:
                if (!Deliver(ScenarioMessageId(step.message, true), step.bytes)) ++p.refused;
                ++p.raw;
                break;
            default: break;  // requests, waits and the connection are the whole-client run's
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
    // The match overlay at the end starts with a map entry, which closes the
    // message box; the whole-client run checks it.
    const Played p = Play("social", "match");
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
    EXPECT_EQ(events.CountEvent(1125), 2);           // the security warning, then the mail money question
    EXPECT_EQ(data_->messageBoxCode(), 113);
    EXPECT_EQ(CountInLog("Unknown cmd type_90/12"), 1);                        // a feature sub-type
}

TEST_F(ScenarioReplay, ItemsReachTheContainers) {
    const Played p = Play("items");
    EXPECT_GT(p.sent, 10);
    EXPECT_TRUE(Line("你的生命值过低!"));
    EXPECT_EQ(g_pItemMgr->GetMoney(-1), 0x105F);  // the last money change, a step the closing clicks hang on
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
