// The engine object without the interpreter: the checks that open a
// compilation, its message lookup, the report of errors to the host, and
// the rule parser lent to it for its texts alone.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/engine_fixture.h"
#include "foundation/language.h"
#include "foundation/mverror.h"
#include "notation/productionparser.h"
#include "tests/support/language_guard.h"

namespace {

using kiv_engine_test::Dump;
using kiv_engine_test::Head;
using kiv_engine_test::SEngineSetup;

// Set in a head's options together with the name of a local inclusion. The test of missing
// inclusions expects such a name to be looked up among the productions.
constexpr uint32_t kLocalOptions = 0x1;

// The names of the productions a store's parsed texts call, not yet taken up.
std::string Names(const CCoData& store)
{
    std::string names;
    // Reads the links without taking them out, so a store can be asked again later. The blank goes
    // in front of each name but the first: A and B give "A B", and an empty store gives "".
    for (const auto& [name, link] : store.TempLinks()) names += (names.empty() ? "" : " ") + name;
    return names;
}

class EngineObject : public ::testing::Test {
protected:
    // The expected messages below are English. The language is set anew before each test because
    // one of them switches to German and does not switch back.
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }
    CLanguageGuard m_language;
};

TEST_F(EngineObject, CheckOptionsRefusesOnlyAGlobalInclusionWithTheLookAheadBuffer)
{
    struct Row {
        std::string laBuffer;  // "" leaves the option absent (on)
        std::string inclusion;
        bool ok;
        int diagnostics;
    };
    // The first row shows that the buffer counts as on when the option is absent. The last two
    // each remove one half of the conflict, the buffer or the inclusion, and then pass without a
    // diagnostic.
    const std::vector<Row> rows = {
        {"", "Comment", false, 1},
        {"1", "Comment", false, 1},
        {"0", "Comment", true, 0},
        {"1", "", true, 0},
    };
    for (const Row& row : rows) {
        SProjectFile file;
        SSectionFields section{"ProjectOptions", {}};
        // An empty value is not written at all, so the row tests a missing option and not one set
        // to "".
        if (!row.laBuffer.empty()) section.options.push_back({"LATokenBuffer", row.laBuffer, ""});
        if (!row.inclusion.empty()) section.options.push_back({"InclusionProd", row.inclusion, ""});
        file.options = {section};
        file.productions = {Head("Comment", "\"#\""), Head("S", "\"a\"")};
        SEngineSetup setup(file);
        EXPECT_EQ(setup.engine->CheckOptions(), row.ok) << row.laBuffer << row.inclusion;
        // Stops the test on a wrong count, so that GetError(0) below is reached only when there is
        // an entry to read.
        ASSERT_EQ(setup.errors.GetErrorCount(), row.diagnostics) << Dump(setup.errors);
        if (row.diagnostics == 0) continue;
        const CMVError& error = setup.errors.GetError(0);
        EXPECT_EQ(error.GetErrorString(), "Inclusions don't work with a la-buffer");
        // The conflict lies in the project's options and not in one production, so no rule is
        // named.
        EXPECT_EQ(error.GetRulename(), "");
        EXPECT_EQ(error.GetPage(), 5);
        EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    }
}

TEST_F(EngineObject, EachProductionNamingAMissingLocalInclusionIsOneErrorAndTheCheckGoesOn)
{
    SProjectFile file;
    // A and B name the same missing production and must still give one error each. C names A,
    // which exists, and D has neither the option nor a name, so both stay silent.
    file.productions = {Head("A", "\"a\"", kLocalOptions, "Missing"),
                        Head("B", "\"b\"", kLocalOptions, "Missing"),
                        Head("C", "\"c\"", kLocalOptions, "A"), Head("D", "\"d\"", 0, "")};
    SEngineSetup setup(file);
    // Unlike the global inclusion with the buffer, a missing local inclusion does not make the
    // check fail: it answers true although two errors are in the list.
    EXPECT_TRUE(setup.engine->CheckOptions());
    ASSERT_EQ(setup.errors.GetErrorCount(), 2) << Dump(setup.errors);
    const char* names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        const CMVError& error = setup.errors.GetError(i);
        EXPECT_EQ(error.GetErrorString(),
                  std::string("Local inclusion \"Missing\" of production \"") + names[i] +
                      "\" not found!");
        EXPECT_EQ(error.GetRulename(), names[i]);
        EXPECT_EQ(error.GetPage(), 5);
        EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    }
}

TEST_F(EngineObject, GetStringAnswersTheCurrentLanguageAndNothingForAnUnknownId)
{
    SEngineSetup setup(SProjectFile{});
    // One id above the known texts and one below zero: both ends of the range answer an empty
    // text.
    EXPECT_EQ(setup.engine->GetString(100000), "");
    EXPECT_EQ(setup.engine->GetString(-1), "");
    EXPECT_EQ(setup.engine->GetString(54),
              "\"%s\" cannot be written into the output window of the IDE");
    // The engine made under English now answers in German, so the language is read at each call
    // and not kept from construction.
    SetCurrentLanguage(ELanguage::German);
    EXPECT_EQ(setup.engine->GetString(54),
              "\"%s\" kann nicht in das Ausgabefenster der IDE geschrieben werden");
}

// The host callback is a plain function pointer and cannot capture, so the texts are gathered in a
// global that the test clears before use.
std::vector<std::string> g_reported;
void Record(const char* text) { g_reported.push_back(text); }

TEST_F(EngineObject, ReportErrorsHandsOnlyErrorsToTheHostInListOrder)
{
    SEngineSetup setup(SProjectFile{});
    // Of the four levels in this list only kDgnLevelError may reach the host: five entries, two
    // reports.
    setup.errors.AddError(CMVError("first", "R", 5, kDgnLevelError, 0));
    setup.errors.AddError(CMVError("a warning", "R", 5, kDgnLevelWarning, 0));
    setup.errors.AddError(CMVError("an interpreter message", "R", 5, kDgnLevelItpMessage, 0));
    setup.errors.AddError(CMVError("an interpreter exit", "R", 5, kDgnLevelItpOther, 0));
    setup.errors.AddError(CMVError("second", "R", 5, kDgnLevelError, 0));
    g_reported.clear();
    setup.engine->ReportErrors();  // no callback: nothing happens
    EXPECT_TRUE(g_reported.empty());
    SHostCallbacks callbacks;
    callbacks.onException = &Record;
    setup.engine->SetCallbacks(&callbacks);
    // The report without a callback took nothing from the list, so both errors still arrive now,
    // in the order they were added.
    setup.engine->ReportErrors();
    EXPECT_EQ(g_reported, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EngineObject, TheRuleParserRegistersOnlyIntoTheStoreOfTheEngineWhoseTextItParses)
{
    // One parser instance serves both engines. GetCoData tells whose store it holds at the moment,
    // and it must be null whenever no text is being parsed.
    morva::CProductionParser& parser = morva::CProductionParser::Instance();
    SProjectFile file;
    file.productions = {Head("S", "A \"s\""), Head("A", "\"a\"")};
    SEngineSetup older(file);
    SEngineSetup newer(file);
    // Making an engine lends it nothing.
    EXPECT_EQ(parser.GetCoData(), nullptr);
    // The older engine parses after the newer one was made: the text's
    // call lands in the older engine's store, and the newer one's stays empty.
    const auto parse = [](SEngineSetup& setup) {
        // The start production is set and registered before its text is parsed. Only the text of S
        // is parsed, so its call of A remains among the store's open links.
        CProduction_LINK* start = setup.project->FindProduction("S");
        setup.engine->InitParserData(start);
        setup.engine->GetCoData().Register(start);
        return setup.engine->ParseProduction(start, false, 0);
    };
    ASSERT_TRUE(parse(older)) << Dump(older.errors);
    EXPECT_EQ(Names(older.engine->GetCoData()), "A");
    EXPECT_EQ(Names(newer.engine->GetCoData()), "");
    EXPECT_EQ(parser.GetCoData(), nullptr);
    ASSERT_TRUE(parse(newer)) << Dump(newer.errors);
    EXPECT_EQ(Names(newer.engine->GetCoData()), "A");
    // The second parse went into the newer store alone; the older one still holds just its own
    // link.
    EXPECT_EQ(Names(older.engine->GetCoData()), "A");
    EXPECT_EQ(parser.GetCoData(), nullptr);
    // Destroying an engine that has parsed must not leave the shared parser with a store, even
    // while the older engine lives on.
    newer.engine.reset();
    EXPECT_EQ(parser.GetCoData(), nullptr);
}

TEST_F(EngineObject, APreparedCompilationHasItsStoreReadyAndNoPlugin)
{
    SProjectFile file;
    file.productions = {Head("S", "\"a\"")};
    SEngineSetup setup(file);
    setup.engine->InitCompile();
    setup.engine->InitParserData(setup.project->FindProduction("S"));
    EXPECT_EQ(setup.engine->GetCoData().GetMainStartRulename(), "S");
    // A null start production is allowed: the store then carries a placeholder name in place of
    // the S set before.
    setup.engine->InitParserData(nullptr);
    EXPECT_EQ(setup.engine->GetCoData().GetMainStartRulename(), "d_u_m_m_y");
    // Preparing neither attaches a plug-in nor marks the project as compiled.
    EXPECT_FALSE(setup.engine->GetParseState().HasPlugin());
    EXPECT_FALSE(setup.engine->IsCompiled());
    // No callbacks were set on this engine, and a progress step then answers true.
    EXPECT_TRUE(setup.engine->ProgressStep(0));
}

}  // namespace
