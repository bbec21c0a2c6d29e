// boost::format values run by the real plug-in: construction, feeding with
// `%`, copies, and the format library's failures as the script's errors.
#include <gtest/gtest.h>

#include <string>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"

namespace {

using ivalrun_test::RunScript;

// Runs scripts that build, feed, copy and print boost::format values, and compares the resulting
// text or the error id and offset. Each test starts from a freshly initialised interpreter. A
// table covers values and errors together, and a separate test catches the error object to compare
// its message.
class FormatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override { CMVMachine::InitInterpreter(); }
};

TEST_F(FormatTest, SnippetsGiveTheirTextOrTheirErrorAndOffset)
{
    struct Row {
        const char* code;
        const char* result;
    };
    // Too many arguments fail while feeding, so error 17 points at the start of the feeding
    // expression, 24. Too few fail only when the text is asked for, so error 16 points at f.str(),
    // 42. The highest number in the text sets the count: "%1%|%3%" wants three arguments, and two
    // are too few. In the copy row g takes 1 and f takes 2, giving "21"; a shared format would
    // refuse the second value.
    const Row rows[] = {
        {"boost::format f(\"%1%-%2%\"); f % 3 % \"x\"; return f.str();", "3-x"},
        {"return (boost::format(\"%1%-%2%\") % 3 % \"x\").str();", "3-x"},
        {"return boost::format(\"%1%-%2%\") % 3 % \"x\";", "3-x"},
        {"boost::format f(\"%2%/%1%\"); unsigned int u = 4294967295; f % 'a' % u; return f.str();",
         "4294967295/a"},
        {"return (boost::format(\"%05d|%-3s|%.2f\") % 42 % \"ab\" % 2.5).str();", "00042|ab |2.50"},
        {"return (boost::format(\"%1% %2%\") % true % 1.5).str();", "1 1.5"},
        {"boost::format inner(\"<%1%>\"); inner % 1; return (boost::format(\"%1%!\") % inner).str();",
         "<1>!"},
        // a copy is a format of its own
        {"boost::format f(\"%1%\"); boost::format g = f; g % 1; f % 2; return f.str() + g.str();",
         "21"},
        {"boost::format f; f = boost::format(\"[%1%]\"); f % \"a\"; return f.str();", "[a]"},
        // the library's failures: 16 a text wanting more arguments than were fed,
        // 17 more arguments than the text refers to, 13 an ill-formed text
        {"boost::format f(\"%1%-%2%\"); f % 3; return f.str();", "error 16 at 42"},
        {"boost::format f(\"%1%\"); f % 1 % 2;", "error 17 at 24"},
        {"boost::format f(\"50%\");", "error 13 at 16"},
        {"str s = (boost::format(\"%1%|%3%\") % 1 % 2).str();", "error 16 at 9"},
        {"boost::format f(3);", "error 18 at 16"},
        {"const boost::format f(\"%1%\"); f % 1;", "error 26 at 30"},
        {"vint v; boost::format f(\"%1%\"); f % v;", "error 22 at 32"},
        {"boost::format f(\"%1%\"); f % 1; return f + 1;", "error 22 at 38"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunScript(row.code), row.result) << row.code;
}

TEST_F(FormatTest, AnErrorCarriesTheMessageOfItsId)
{
    try {
        CMVMachineCallable machine;
        // One of two arguments is fed, so the error comes from f.str() and not from the feeding
        // before it.
        machine.Parse("boost::format f(\"%1%-%2%\"); f % 3; str s = f.str();", nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        machine.Execute(&scope);
        FAIL() << "no error";
    } catch (const itp::CICppError& error) {
        // Compared as a whole, so a change to the wording of this message must be made here too.
        EXPECT_EQ(std::string(error.GetText()),
                  "format-string refered to more arguments than were passed");
    }
}

}  // namespace
