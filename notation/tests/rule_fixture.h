// Test-only: a rule-notation parser over a compile store started on the
// production S of a small project, and one parse's outcome as text.
//
// Project tokens: a, b, c, x (literal words), ACT (a token with an action,
// "act"), PT (a token with a parameter declaration), LIT ("lit", with an
// action), dup (also a production). Productions: S (parsed), A (no
// parameters), P (declares "int n"), IFX, ENDING, dup, L (local options:
// only Exportable), Q (declares "int n"; local options, all off).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "notation/productionparser.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "tests/support/graph_dump.h"
#include "tests/support/mvp_writer.h"

inline SProjectFile RuleTestProject()
{
    SProjectFile file;
    auto token = [&](const std::string& name, const std::string& text) -> SElementFields& {
        SProjectElement element;
        element.key = name;
        element.fields.name = name;
        element.fields.text = text;
        file.tokens.push_back(element);
        return file.tokens.back().fields;
    };
    for (const char* word : {"a", "b", "c", "x"}) token(word, word);
    token("ACT", "act").csqu = "return 1;";
    token("PT", "pt").params = "int n";
    token("LIT", "lit").csqu = "out << 1;";
    token("dup", "dup");
    auto head = [&](const std::string& name) -> SElementFields& {
        SProjectHead entry;
        entry.key = name;
        entry.fields.element.name = name;
        entry.fields.element.text = "EOF";
        file.productions.push_back(entry);
        return file.productions.back().fields.element;
    };
    for (const char* name : {"S", "A", "IFX", "ENDING", "dup"}) head(name);
    head("P").params = "int n";
    // Local options (bit 0): only Exportable (bit 7) on.
    head("L").options = 1u | (1u << 7);
    // Local options with every flag off, PossibleAttrMismatchWarning (bit 21) too.
    SElementFields& quiet = head("Q");
    quiet.params = "int n";
    quiet.options = 1u;
    return file;
}

// One parse: the graph under S, the recorded messages and what was thrown.
struct SRuleOutcome {
    std::string graph;                  // `DumpGraph` of S's first child; "" without
    std::vector<std::string> messages;  // "W76 <text>", "E30 <text>" in order
    std::string thrown;                 // "<code>: <text>"; "" when nothing was thrown
};

class RuleParserTest : public ::testing::Test {
protected:
    RuleParserTest() : m_project(""), m_store(&m_errors, &m_project) {}

    void SetUp() override
    {
        auto in = InputOf(CMvpWriter().ProjectFile(RuleTestProject()).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
        // The rule parser needs no run-time parse state.
        m_store.Init(Head("S"), nullptr);
        m_store.Register(Head("S"));
        m_parser.SetCoData(&m_store);
        m_parser.SetProduction(Head("S"));
    }

    void TearDown() override
    {
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    CProduction_LINK* Head(const std::string& name) { return m_project.FindProduction(name); }

    // Parses `text` as S's rule; the plug-in keeps what was recorded.
    SRuleOutcome Parse(const std::string& text)
    {
        SRuleOutcome outcome;
        morva::CMV_ParseStatePlugin<char> plugin;
        try {
            m_parser.Parse(text.data(), text.data() + text.size(), &plugin);
            outcome.graph = DumpGraph(Head("S")->GetFirstChild());
        } catch (const morva::CMV_Message& message) {
            outcome.thrown = std::to_string(message.m_code) + ": " + message.GetText();
        }
        for (const morva::CMV_Message* m = plugin.MessagesBegin(); m != plugin.MessagesEnd(); ++m) {
            const char kind = m->GetKind() == morva::EMessageKind::Warning ? 'W'
                              : m->GetKind() == morva::EMessageKind::Error ? 'E'
                                                                           : '?';
            outcome.messages.push_back(kind + std::to_string(m->m_code) + " " + m->GetText());
        }
        return outcome;
    }

    // The first node of S's graph after a successful parse.
    CProduction* First() { return Head("S")->GetFirstChild(); }

    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    morva::CProductionParser m_parser;
};
