/*
 * Checks what the traced-call wrapper and the log functions write, and that exceptions pass
 * through nested wrappers unharmed. Each trace test creates a `CLogCapture` before it logs and
 * then compares the captured lines; `AfterTimeStamp` strips the part that changes with the clock.
 * The header and file tests also set log variables with global reach, so their order of
 * assignments matters. The last two tests leave logging aside and check the texts of the exception
 * classes, one of which depends on the current language.
 */
#include "foundation/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "foundation/language.h"
#include "foundation/whaterror.h"
#include "tests/support/language_guard.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// "trace " or "error ", then "HH:MM:SS dd.mm.yyyy: ", then the rest.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): line then prefix, as the helper reads
std::string AfterTimeStamp(const std::string& line, const std::string& prefix)
{
    // Static, so the pattern is compiled once, on the first call. It checks the shape of the stamp
    // and not its value: an hour of 99 would match.
    static const std::regex stamp(
        "^(trace |error )\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4}: ");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
    EXPECT_EQ(m.str(1), prefix);
    // The suffix is a pair of iterators into `line`; converting it to the returned string copies
    // the characters out.
    return m.suffix();
}

// Throws inside the deepest of three wrappers. `Outer` calls `Middle`, which calls this, so one
// exception crosses three separately traced functions.
void Innermost()
{
    Traced("C::Inner", trace::kMethod, [] { throw CWhatError("boom"); });
}
void Middle()
{
    Traced("C::Middle", trace::kMethod, [] { Innermost(); });
}
void Outer()
{
    Traced("C::Outer", trace::kMethod, [] { Middle(); });
}

}  // namespace

// Compares addresses, not just texts: a wrapper that caught the exception and threw a copy would
// still deliver "boom", but from another object.
TEST(TraceTest, ExceptionThroughThreeTracedMethodsLogsInnermostFirstAndKeepsTheObject)
{
    CLogCapture log;
    const void* caughtAddress = nullptr;
    const void* thrownAddress = nullptr;
    try {
        Traced("C::Outer", trace::kMethod, [&] {
            Traced("C::Middle", trace::kMethod, [&] {
                Traced("C::Inner", trace::kMethod, [&] {
                    try {
                        throw CWhatError("boom");
                    } catch (const CWhatError& e) {
                        thrownAddress = &e;
                        // A bare `throw` passes on the same object, so the address just noted
                        // stays valid for the comparison. `throw e` would create a new one.
                        throw;
                    }
                });
            });
        });
    } catch (const CWhatError& e) {
        caughtAddress = &e;
        EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_EQ(caughtAddress, thrownAddress);
    ASSERT_EQ(log.Lines().size(), 3u);
    // The two blanks stand around an empty extra text, the same layout that `LogError` gives for
    // an empty second argument.
    EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "error "), "C::Inner  boom\n");
    EXPECT_EQ(AfterTimeStamp(log.Lines()[1], "error "), "C::Middle  boom\n");
    EXPECT_EQ(AfterTimeStamp(log.Lines()[2], "error "), "C::Outer  boom\n");
}

TEST(TraceTest, NestedFunctionsLogEachLevel)
{
    CLogCapture log;
    EXPECT_THROW(Outer(), CWhatError);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "error "), "C::Inner  boom\n");
    EXPECT_EQ(AfterTimeStamp(log.Lines()[2], "error "), "C::Outer  boom\n");
}

TEST(TraceTest, NonStandardExceptionIsLoggedAsUnknownAndPassesUnchanged)
{
    CLogCapture log;
    try {
        Traced("A::f", trace::kMethod, [] { throw 42; });
        FAIL() << "nothing thrown";
    } catch (int value) {
        // Thrown as an `int` and caught as an `int`: the wrapper may log what it cannot describe,
        // but must not turn it into another type.
        EXPECT_EQ(value, 42);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "error "), "A::f  : unknown error\n");
}

// Switching the error log off silences the lines only; the exception must still reach the caller.
TEST(TraceTest, ErrorLoggingOffWritesNothing)
{
    CLogCapture log(/*errorLog=*/false);
    EXPECT_THROW(Outer(), CWhatError);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TraceTest, TracedReturnsTheBodysValue)
{
    CLogCapture log;
    int value = 7;
    // The explicit `-> int&` is needed, since a lambda otherwise returns a copy. The address check
    // then shows that the wrapper hands the reference through.
    int& ref = Traced("A::ref", trace::kMethod, [&]() -> int& { return value; });
    EXPECT_EQ(&ref, &value);
    EXPECT_EQ(Traced("A::sum", trace::kMethod, [] { return 3 + 4; }), 7);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TraceTest, LevelMustBeStrictlyAboveTheTraceLevel)
{
    struct Row {
        int32_t level;
        bool written;
    };
    // The two rows around the threshold fix it: with the capture's default level, 100 is dropped
    // and 101 is written, so an equal level does not count as above.
    const Row rows[] = {
        {100, false},
        {101, true},
        {999, true},
    };
    for (const Row& row : rows) {
        CLogCapture log;
        TraceEnter("A::g", "x", row.level);
        ASSERT_EQ(log.Lines().size(), row.written ? 1u : 0u) << row.level;
        if (row.written) {
            EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "trace "), "A::g x\n");
        }
    }
}

TEST(TraceTest, IndentationGrowsTwoBlanksPerTenLevelsBelowHundred)
{
    // The blanks are twice the whole tens between the level and 100: level 30 gives 70 / 10 = 7
    // steps, so 14 blanks, while 95 has no full ten left and gives 0.
    const std::pair<int32_t, std::size_t> rows[] = {{10, 18}, {20, 16}, {30, 14}, {50, 10},
                                                    {70, 6},  {95, 0},  {100, 0}};
    for (auto [level, blanks] : rows) {
        // The trace level is lowered to 0 so that even the row with level 10 lies above it and is
        // written.
        CLogCapture log(/*errorLog=*/true, /*traceLevel=*/0);
        Traced("A::h", level, [] {});
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "trace "), std::string(blanks, ' ') + "A::h \n")
            << level;
    }
}

TEST(TraceTest, StartValuesWriteOnlyTheAlwaysLevel)
{
    CLogCapture log(/*errorLog=*/false, /*traceLevel=*/100);
    Traced("A::top", trace::kTopLevel, [] {});
    EXPECT_TRUE(log.Lines().empty());
    TraceEnter("CObjIdTable", "problem", trace::kAlways);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(TraceTest, EmptyDetailEndsTheLineAfterTheExtraAndNullsReadNull)
{
    CLogCapture log;
    // With an empty detail the separator before it is dropped too, so the line ends right after
    // "extra" without a trailing blank.
    LogError("A::f", "extra", "");
    TraceEnter(nullptr, nullptr, trace::kAlways);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(AfterTimeStamp(log.Lines()[0], "error "), "A::f extra\n");
    EXPECT_EQ(AfterTimeStamp(log.Lines()[1], "trace "), "<NULL> <NULL>\n");
}

TEST(TraceTest, HeaderIsWrittenOnceBeforeTheFirstLine)
{
    CLogCapture log;
    // A true flag makes the next write put out `LogHeader` first and clear the flag: one header
    // and two entries give the three lines expected.
    FirstLogLine = true;
    LogHeader = "Morvane log";
    LogError("A::f", "", "one");
    LogError("A::f", "", "two");
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "Morvane log\n");
    EXPECT_FALSE(FirstLogLine);
}

TEST(TraceTest, FileOutputAppendsToErrorLogInTheCurrentFolder)
{
    CLogCapture log;
    // The log appends, so a file left by an earlier run could satisfy the searches below with old
    // text.
    std::remove("error.log");
    LogToFile = true;
    LogError("A::file", "", "first");
    LogError("A::file", "", "second");
    // Switched back before the file is read, so that later log calls do not go on writing to it.
    LogToFile = false;
    const std::string content = CTempFolder::Read("error.log");
    std::remove("error.log");
    EXPECT_NE(content.find("A::file  first\n"), std::string::npos);
    EXPECT_NE(content.find("A::file  second\n"), std::string::npos);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(WhatErrorTest, TextsAreCutTo255Characters)
{
    // 300 characters go in and the first 255 come out; the rest is dropped without an error.
    EXPECT_EQ(std::string(CWhatError(std::string(300, 'x')).what()), std::string(255, 'x'));
    EXPECT_STREQ(CWhatErrorInternal("Index out of range").what(),
                 "Internal error : Index out of range");
    CWhatErrorSystem system("type mismatch", 17);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what the test checks
    CWhatErrorSystem copy(system);
    EXPECT_EQ(copy.GetId(), 17);
    EXPECT_STREQ(copy.what(), "type mismatch");
}

TEST(WhatErrorTest, UserAbortFollowsTheCurrentLanguage)
{
    CLanguageGuard language;
    const std::pair<ELanguage, const char*> rows[] = {
        {ELanguage::German, "Benutzerabbruch"},
        {ELanguage::English, "User abort"},
        {ELanguage::French, "User abort"},
        {ELanguage::Latvian, "User abort"},
    };
    for (auto [language, text] : rows) {
        SetCurrentLanguage(language);
        // A new exception is built after every switch, so the test holds whether the text is
        // picked at construction or in `what()`.
        EXPECT_STREQ(CUserAbort().what(), text);
    }
}
