// The request writer keeps every field inside the record the message tables
// describe: a write that ends past it is logged and the record never leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/requests/request_writer.h"
#include "tests/net/requests/requests_fixture.h"

namespace reqtest {
namespace {

class RequestWriterBounds : public RequestTest {};

TEST_F(RequestWriterBounds, AWritePastTheRecordSendsNothing) {
    // Message 54 is a 2-byte record; 7777 has no description at all.
    ASSERT_EQ(ClientMessageMeta(54).RecordSize(), 2);
    struct Case {
        const char* what;
        std::function<void(RequestWriter&)> write;
        bool leaves;
    };
    const Case cases[] = {
        {"u16 at 0", [](RequestWriter& w) { w.U16(0, 1); }, true},
        {"u8 at 1", [](RequestWriter& w) { w.U8(1, 1); }, true},
        {"u8 at 2", [](RequestWriter& w) { w.U8(2, 1); }, false},
        {"u16 at 1", [](RequestWriter& w) { w.U16(1, 1); }, false},
        {"i32 at 0", [](RequestWriter& w) { w.I32(0, 1); }, false},
        {"negative offset", [](RequestWriter& w) { w.U8(-1, 1); }, false},
        {"line of 32", [](RequestWriter& w) { w.Line(0, 32, "ab"); }, false},
        {"raw ending at 2", [](RequestWriter& w) { w.Raw(0, 2, "ab", 2); }, false},
        {"bytes of 3", [](RequestWriter& w) { w.Bytes(0, "abc", 3); }, false},
        {"digest", [](RequestWriter& w) { w.Digest(0, "pw"); }, false},
        {"clear to 2", [](RequestWriter& w) { w.Clear(0, 2); }, false},
        {"span of 3", [](RequestWriter& w) { EXPECT_EQ(w.Span(0, 3), nullptr); }, false},
        {"in and then past", [](RequestWriter& w) { w.U8(0, 1).U8(5, 1).U8(1, 1); }, false},
    };
    for (const Case& c : cases) {
        sent.clear();
        RequestWriter w(54);
        c.write(w);
        EXPECT_EQ(w.refused(), !c.leaves) << c.what;
        w.Send();
        EXPECT_EQ(sent.size(), c.leaves ? 1u : 0u) << c.what;
    }
    sent.clear();
    RequestWriter none(7777);
    none.U8(0, 1).Send();
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(Log().find("request 54: a write of 1 bytes at 2 ends past its 2-byte record"), std::string::npos) << Log();
    EXPECT_NE(Log().find("request 54 not sent"), std::string::npos);
    // The refusal is the record's own: the next request leaves.
    SendSub(54, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[0], 1);
}

}  // namespace
}  // namespace reqtest
