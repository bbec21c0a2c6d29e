// Code blocks read alike by the two notations that contain them: a code
// piece's section text and a rule. The same block text must give the same
// code, start, interpreter and export flags, or the same error at the same
// place under the same rule and structure names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/production_sem.h"
#include "notation/edittextparser.h"
#include "notation/tests/rule_fixture.h"
#include "tests/support/language_guard.h"

namespace {

using morva::CEditTextParser;

// What one parser made of one block, or where it stopped.
struct SBlockReading {
    std::string code;
    int32_t start = -1;
    bool interpretable = false;
    bool exportable = false;
    std::string error;  // "<code> <text> @<start>-<end> <rule>/<symbol>"; "" when none
};

std::string ErrorText(const morva::CMV_ParseError& error)
{
    return std::to_string(error.m_code) + " " + error.GetText() + " @" +
           std::to_string(error.GetStartPos()) + "-" + std::to_string(error.GetEndPos()) + " " +
           error.GetProductionName() + "/" + error.GetSymbolName();
}

struct SBlockRow {
    const char* text;
    const char* code;  // null: an error
    bool interpretable;
    bool exportable;
    const char* error;  // the expected error; "" for none
};

class CodeBlocksTest : public RuleParserTest, public ::testing::WithParamInterface<SBlockRow> {
protected:
    SBlockReading ReadAsSection(const std::string& text)
    {
        CEditTextParser parser;
        SBlockReading reading;
        morva::TextPositions positions;
        std::string interpreted;
        std::vector<std::string> pieces;
        try {
            parser.Parse(text.data(), text.data() + text.size(), positions, interpreted, pieces,
                         nullptr);
        } catch (const morva::CMV_ParseError& error) {
            reading.error = ErrorText(error);
            return reading;
        }
        // One block: interpreted, it is the one stretch; exported, it is the
        // last piece (after the empty export-only piece when shared).
        reading.interpretable = !positions.empty();
        reading.exportable = !pieces.empty();
        if (reading.interpretable) {
            reading.code = interpreted;
            reading.start = positions.front().first;
            EXPECT_EQ(positions.size(), 1u);
            EXPECT_EQ(positions.front().second, static_cast<int32_t>(text.size()) - 2);
        }
        if (reading.exportable) {
            if (reading.interpretable) {
                EXPECT_EQ(pieces.back(), interpreted);
            }
            reading.code = pieces.back();
        }
        return reading;
    }

    SBlockReading ReadAsRule(const std::string& text)
    {
        SBlockReading reading;
        morva::CMV_ParseStatePlugin<char> plugin;
        try {
            m_parser.Parse(text.data(), text.data() + text.size(), &plugin);
        } catch (const morva::CMV_ParseError& error) {
            reading.error = ErrorText(error);
            return reading;
        }
        const CProduction* block = First();
        EXPECT_EQ(block->GetType(), ENodeKind::SEM);
        EXPECT_EQ(block->GetNextSibling(), nullptr);
        reading.code = block->GetText();
        reading.start = block->GetSourcePosition();
        reading.interpretable = block->GetInterpretable();
        reading.exportable = block->GetExportable();
        return reading;
    }
};

TEST_P(CodeBlocksTest, BothNotationsReadTheBlockAlike)
{
    const CLanguageGuard language;
    SetCurrentLanguage(ELanguage::English);
    const SBlockRow& row = GetParam();
    const SBlockReading section = ReadAsSection(row.text);
    const SBlockReading rule = ReadAsRule(row.text);
    EXPECT_EQ(section.error, row.error);
    EXPECT_EQ(rule.error, row.error);
    if (!row.code) return;
    for (const SBlockReading* reading : {&section, &rule}) {
        SCOPED_TRACE(reading == &section ? "code section" : "rule");
        EXPECT_EQ(reading->code, row.code);
        // A block for export only leaves no stretch that would tell its start.
        if (reading == &rule || row.interpretable) {
            EXPECT_EQ(reading->start, 2);
        }
        EXPECT_EQ(reading->interpretable, row.interpretable);
        EXPECT_EQ(reading->exportable, row.exportable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CodeBlocksTest,
    ::testing::Values(
        SBlockRow{"{= a = \"=}\"; =}", " a = \"=}\"; ", true, true, ""},
        SBlockRow{"{=\"q\\\"=}\" x=}", "\"q\\\"=}\" x", true, true, ""},
        SBlockRow{"{_ out << 1; // _}\n_}", " out << 1; // _}\n", false, true, ""},
        SBlockRow{"{- i++; /* -} */ -}", " i++; /* -} */ ", true, false, ""},
        SBlockRow{"{{ x }}", " x ", true, true, ""},
        SBlockRow{"{= a }} b -} c _} =}", " a }} b -} c _} ", true, true, ""},
        SBlockRow{"{==}", "", true, true, ""},
        // Many inner tokens, each with the text in front of it: one text.
        SBlockRow{"{= a\t\"x\" /* c */\n  \"y\\\\\" b //d\n=}",
                  " a\t\"x\" /* c */\n  \"y\\\\\" b //d\n", true, true, ""},
        SBlockRow{
            "{= {- x -} =}", nullptr, false, false,
            "79 Continuation with c++ code expected @3-5 NestedSemText/Alt0_of_NestedSemText"},
        SBlockRow{
            "{- a {_ b _} -}", nullptr, false, false,
            "79 Continuation with c++ code expected @5-7 NestedSemText/Alt0_of_NestedSemText"},
        SBlockRow{
            "{{ \"s\" {{ t }} }}", nullptr, false, false,
            "79 Continuation with c++ code expected @7-9 NestedSemText/Alt0_of_NestedSemText"},
        SBlockRow{"{= abc", nullptr, false, false,
                  "35 expected: \"=}\", found: \"???\" @0-2 CodeBoth/=}"},
        SBlockRow{"{_ x -}", nullptr, false, false,
                  "35 expected: \"RPE\", found: \"???\" @4-5 CodeExtern/RPE"}));

}  // namespace
