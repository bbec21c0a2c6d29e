// What a run takes from its compiled project rather than from the options
// alone: the token buffer it reads with (the look-ahead buffer only where the
// project's code starts a look-ahead) and the scope events it asks its
// scopes about (only those the project defines a handler for). Neither may
// change what a run gives: the handlers that exist still run, and a script
// still sees the sub-expressions the option it set promises.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/tests/run_fixture.h"
#include "grammar/parsestate.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

class RunChoices : public RunTest {
protected:
    CMVParseState<char>& State() { return m_appl.GetEngine()->GetParseState(); }
};

// A pair "a b" or a single "a"; with `lookAhead` a condition decides it by
// calling P as a look-ahead, else the grammar does.
std::string PairProject(bool lookAheadBuffer, bool lookAhead)
{
    std::string source = "[options]\nStartrule = S\nIgnoreChars = \" \"\nLATokenBuffer = ";
    source += lookAheadBuffer ? "1\n" : "0\n";
    source += "[token A]\na\n[token B]\nb\n";
    if (lookAhead)
        source +=
            "[production S]\nIF ( P() ) A B {{ out << \"pair\"; }} ELSE A {{ out << \"single\"; "
            "}} END EOF\n[production P]\nA B\n";
    else
        source += "[production S]\nA ( B {{ out << \"pair\"; }} )? EOF\n";
    return source;
}

TEST_F(RunChoices, TheLookAheadBufferOnlyWhereTheCodeLooksAhead)
{
    struct Row {
        bool option;     // "LATokenBuffer"
        bool lookAhead;  // a condition calls a production as a look-ahead
        morva::EBufferKind kind;
    };
    const Row rows[] = {
        {false, false, morva::EBufferKind::OneToken},
        {false, true, morva::EBufferKind::OneToken},
        {true, false, morva::EBufferKind::PlainOneToken},
        {true, true, morva::EBufferKind::LookAhead},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("option ") + (row.option ? "on" : "off") + ", look-ahead " +
                     (row.lookAhead ? "yes" : "no"));
        Compile(PairProject(row.option, row.lookAhead));
        EXPECT_EQ(Run("a b"), "pair");
        EXPECT_EQ(State().GetBufferKind(), static_cast<uint8_t>(row.kind));
        EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
        CRunLog::Clear();
    }
}

// The look-ahead buffer refuses a token's groups; its stand-in must too.
TEST_F(RunChoices, TheOneTokenBufferInTheLookAheadBuffersPlaceRefusesGroupsAsItDoes)
{
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "LATokenBuffer on" : "LATokenBuffer off");
        std::string source = "[options]\nStartrule = S\nLATokenBuffer = ";
        source += option ? "1\n" : "0\n";
        source +=
            "[token W]\n([a-z])([0-9])\n[production S]\nW {{ out << xState.str() << \"|\" << "
            "xState.size() << \"|\" << xState.str(2); }} EOF\n";
        Compile(source);
        const std::string output = Run("a1");
        if (option) {
            EXPECT_EQ(output, "a1|1|");
            EXPECT_NE(CRunLog::Joined().find("sub-expressions aren't accessible in LA buffer"),
                      std::string::npos)
                << CRunLog::Joined();
        } else {
            EXPECT_EQ(output, "a1|3|1");
            EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
        }
        CRunLog::Clear();
    }
}

// The events a project handles are asked about, and their handlers run; the
// others are never asked.
TEST_F(RunChoices, ARunAsksOnlyAboutTheScopeEventsTheProjectHandles)
{
    using Events = CMVParseState<char>;
    struct Row {
        const char* handlers;  // the project's event functions
        uint8_t events;
        const char* output;
    };
    const Row rows[] = {
        {"", 0, "."},
        {"[function OnAcceptToken]\nout << \"t\";\n", Events::kAcceptTokenEvent, "ttt."},
        {"[function OnEnterProduction]\nout << \"(\";\n[function OnExitProduction]\nout << "
         "\")\";\n",
         Events::kEnterProductionEvent | Events::kExitProductionEvent, "(().)"},
        {"[function OnBeginBranch]\nout << \"<\";\n[function OnEndBranch]\nout << \">\";\n",
         Events::kBeginBranchEvent | Events::kEndBranchEvent, "<><>."},
        // A member of an event's name that is no function is asked about,
        // and handles nothing.
        {"[variable OnAcceptToken returns=\"int\"]\nOnAcceptToken = 1;\n",
         Events::kAcceptTokenEvent, "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handlers);
        Compile(std::string("[options]\nStartrule = S\nIgnoreChars = \" \"\n") + row.handlers +
                "[production S]\nItem EOF {{ out << \".\"; }}\n[production Item]\n( \"x\" )*\n");
        EXPECT_EQ(Run("x x"), row.output);
        EXPECT_EQ(State().GetScopeEvents(), row.events);
        CRunLog::Clear();
    }
}

}  // namespace
