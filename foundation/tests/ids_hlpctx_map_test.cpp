/*
 * Checks the lookup from a message id and its kind to a help context number. HlpCtxFromIDS picks a
 * map by kind, and the functions with a kind in their name ask one map directly. The tests go
 * through both ways, repeat the filling of the maps and follow a lookup in the trace.
 */
#include "foundation/ids_hlpctx_map.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log_capture.h"

namespace {

struct HlpCtxRow {
    int32_t id;
    EHlpCtxKind kind;
    int32_t hlpCtx;
};

// Makes a kind from a bare number, so that a row can pass a value without naming an enumerator.
EHlpCtxKind Kind(int32_t value) { return static_cast<EHlpCtxKind>(value); }

}  // namespace

TEST(HlpCtxMapTest, HelpContextsByKindAndId)
{
    // The id alone decides nothing: 1 gives 1500014 for Parse, 1500010 for Token and 0 for Itp.
    // Several ids may share a page, as 58 and 67 do with 1500007.
    const HlpCtxRow rows[] = {
        // Grammar diagnostics; the grammar checks rely on several of these.
        {84, EHlpCtxKind::Parse, 1500025},
        {73, EHlpCtxKind::Parse, 1500001},
        {1, EHlpCtxKind::Parse, 1500014},
        {31, EHlpCtxKind::Parse, 1500002},
        {58, EHlpCtxKind::Parse, 1500007},
        {67, EHlpCtxKind::Parse, 1500007},
        {57, EHlpCtxKind::Parse, 1500048},
        {122, EHlpCtxKind::Parse, 1500048},
        {60, EHlpCtxKind::Parse, 1500006},
        {62, EHlpCtxKind::Parse, 1500005},
        {91, EHlpCtxKind::Parse, 1500049},
        {103, EHlpCtxKind::Parse, 1500052},
        {104, EHlpCtxKind::Parse, 1500052},
        {117, EHlpCtxKind::Parse, 2002390},
        {123, EHlpCtxKind::Parse, 2002670},
        {124, EHlpCtxKind::Parse, 2002660},
        {125, EHlpCtxKind::Parse, 2002680},
        // Grammar ids without a page.
        {0, EHlpCtxKind::Parse, 0},
        {27, EHlpCtxKind::Parse, 0},
        {29, EHlpCtxKind::Parse, 0},
        {52, EHlpCtxKind::Parse, 0},
        {53, EHlpCtxKind::Parse, 0},
        {126, EHlpCtxKind::Parse, 0},
        {-1, EHlpCtxKind::Parse, 0},
        // Token messages: a missing id opens the general token-error page.
        {1, EHlpCtxKind::Token, 1500010},
        {29, EHlpCtxKind::Token, 1500039},
        {5, EHlpCtxKind::Token, 1500025},
        {0, EHlpCtxKind::Token, 1500025},
        {-1, EHlpCtxKind::Token, 1500025},
        // Interpreter messages.
        {59, EHlpCtxKind::Itp, 1500020},
        {6, EHlpCtxKind::Itp, 1500021},
        {18, EHlpCtxKind::Itp, 1500021},
        {126, EHlpCtxKind::Itp, 2002840},
        {1, EHlpCtxKind::Itp, 0},
        // Engine texts.
        {40, EHlpCtxKind::Engine, 2002880},
        {36, EHlpCtxKind::Engine, 1500050},
        {57, EHlpCtxKind::Engine, 2002820},
        {0, EHlpCtxKind::Engine, 0},
        {84, EHlpCtxKind::Engine, 0},
        // Kinds without a map answer 0 whatever the id.
        {84, EHlpCtxKind::Unmapped, 0},
        {1, EHlpCtxKind::Unmapped, 0},
        {1, EHlpCtxKind::None, 0},
        {84, Kind(0), 0},
        {40, Kind(6), 0},
        {29, Kind(-2), 0},
    };
    for (const HlpCtxRow& row : rows) {
        EXPECT_EQ(HlpCtxFromIDS(row.id, row.kind), row.hlpCtx)
            << "id " << row.id << " kind " << static_cast<int32_t>(row.kind);
    }
}

TEST(HlpCtxMapTest, EachKindFillsItsOwnMap)
{
    // Asking another kind first must not leave the engine map empty or mixed.
    EXPECT_EQ(HlpCtxFromIDS(84, EHlpCtxKind::Parse), 1500025);
    EXPECT_EQ(HlpCtxFromIDS(2, EHlpCtxKind::Itp), 1500044);
    EXPECT_EQ(HlpCtxFromIDS(40, EHlpCtxKind::Engine), 2002880);
    // Parse has a page for 84. The 0 here shows that its entry did not get into the engine map,
    // although Parse was asked first.
    EXPECT_EQ(Engine_HlpCtxFromIDS(84), 0u);
    EXPECT_EQ(Token_HlpCtxFromIDS(84), 1500025u);
}

TEST(HlpCtxMapTest, FillingAgainChangesNothing)
{
    // The maps may already be filled by earlier lookups, so even the first call can be a repeat.
    // Ids without an entry must stay so: 49 still gives 0, and token id 2 still gives the general
    // page.
    Parse_HlpCtxFromIDSInit();
    Parse_HlpCtxFromIDSInit();
    Token_HlpCtxFromIDSInit();
    EXPECT_EQ(Parse_HlpCtxFromIDS(47), 1500008u);
    EXPECT_EQ(Parse_HlpCtxFromIDS(49), 0u);
    EXPECT_EQ(Token_HlpCtxFromIDS(1), 1500010u);
    EXPECT_EQ(Token_HlpCtxFromIDS(2), 1500025u);
}

TEST(HlpCtxMapTest, DispatcherAndLookupAreTraced)
{
    // The capture has to exist before the lookup, or the lines would be lost to it.
    CLogCapture log(/*errorLog=*/false, /*traceLevel=*/trace::kMethod - 1);
    HlpCtxFromIDS(59, EHlpCtxKind::Itp);
    // Stops the test before Lines()[0] and Lines()[1] are read from a list that is too short. More
    // than two lines are accepted.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("ids_hlpctx_map: HlpCtxFromIDS "), std::string::npos)
        << log.Lines()[0];
    // The dispatcher writes its line before it calls the map of the kind, so the order of the two
    // lines shows the path of the call.
    EXPECT_NE(log.Lines()[1].find("ids_hlpctx_map: Itp_HlpCtxFromIDS "), std::string::npos)
        << log.Lines()[1];
}
