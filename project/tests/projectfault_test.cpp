// Every exception root of the engine through `DescribeFault` with the
// recogniser of the engine's boundaries: the root, the text a host is told,
// the number, the message table and the span a diagnostic gets.
#include "project/projectfault.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/filesystem/exception.hpp>

#include "foundation/mverror.h"
#include "foundation/whaterror.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/sharedlibrary.h"
#include "persistence/objectex.h"
#include "project/mvtokenerror.h"
#include "runtime/message.h"
#include "tests/support/language_guard.h"

namespace {

// One row of the table: a function that throws, and the fields expected in the SFault made from
// it. The name only labels failures.
struct SRootCase {
    const char* name;
    std::function<void()> raise;
    EFaultRoot root;
    std::string text;
    int32_t code;
    EHlpCtxKind table;
    int32_t start;
    int32_t end;
};

// Throws through the given function and turns whatever arrives into an SFault. The catch-all is
// needed because the roots share no base class; some rows even throw an int or an unrelated
// struct.
SFault Describe(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (...) {
        // std::current_exception has to be called inside the handler, while the exception is still
        // being handled.
        return DescribeFault(std::current_exception(), &RecogniseProjectFault);
    }
    // Reached only when raise returned. The test is marked as failed and the caller gets a default
    // SFault to go on with.
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// Has no base class, so no handler for a known exception type can match it.
struct SUnrelated {};

// Rows differ in where the values come from. CObjectEx reports the text of its code, "file
// corrupt", and not the detail "truncated". A parse error keeps both ends of its span, 5 and 9,
// while an interpreter or token error has a single position that fills both: 6 and 6, or 5 and 5.
// The table tells which message list the number belongs to, and None goes with roots that name no
// list, even when the number is not zero, as with 12 and 7.
const SRootCase kRoots[] = {
    {"engine error", [] { throw CWhatError("no project"); }, EFaultRoot::EngineError, "no project",
     0, EHlpCtxKind::None, 0, 0},
    {"project reader", [] { throw CObjectEx(CObjectEx::ECode::FileCorrupt, "truncated"); },
     EFaultRoot::EngineError, "file corrupt", 0, EHlpCtxKind::None, 0, 0},
    {"internal error", [] { throw CWhatErrorInternal("engine == NULL"); },
     EFaultRoot::InternalError, "Internal error : engine == NULL", 0, EHlpCtxKind::None, 0, 0},
    {"type check", [] { throw CWhatErrorSystem("Rule", 57); }, EFaultRoot::SystemError, "Rule", 57,
     EHlpCtxKind::Engine, 0, 0},
    {"user abort", [] { throw CUserAbort(); }, EFaultRoot::UserAbort, "User abort", 0,
     EHlpCtxKind::None, 0, 0},
    {"file system",
     [] {
         // The expected text below is taken from an equal exception, because its wording depends
         // on the library and the platform.
         throw boost::filesystem::filesystem_error(
             "rename", boost::system::errc::make_error_code(boost::system::errc::io_error));
     },
     EFaultRoot::FileSystemError,
     boost::filesystem::filesystem_error(
         "rename", boost::system::errc::make_error_code(boost::system::errc::io_error))
         .what(),
     0, EHlpCtxKind::None, 0, 0},
    {"out of memory", [] { throw std::bad_alloc(); }, EFaultRoot::OutOfMemory, "std::bad_alloc", 0,
     EHlpCtxKind::None, 0, 0},
    {"standard", [] { throw std::out_of_range("index 9"); }, EFaultRoot::StandardError, "index 9",
     0, EHlpCtxKind::None, 0, 0},
    {"message", [] { throw morva::CMV_Error("bad", 3, 4, "P", "S", 12); }, EFaultRoot::Message,
     "bad", 12, EHlpCtxKind::None, 3, 4},
    {"parse error", [] { throw morva::CMV_ErrorExpected("expected x", 5, 9, "P", "x", 41); },
     EFaultRoot::ParseError, "expected x", 41, EHlpCtxKind::Parse, 5, 9},
    {"semantic error", [] { throw morva::CMV_NodeError("no node", "label", 7); },
     EFaultRoot::SemanticError, "no node", 7, EHlpCtxKind::None, 0, 0},
    {"exit", [] { throw morva::CMV_Exit("done", true); }, EFaultRoot::Exit, "exit", 0,
     EHlpCtxKind::None, 0, 0},
    {"interpreter error", [] { throw itp::CICppError("undefined x", 31, 6); },
     EFaultRoot::InterpreterError, "undefined x", 31, EHlpCtxKind::Itp, 6, 6},
    {"diagnostic", [] { throw CMVError("thrown diagnostic", "R", 3, kDgnLevelError, 0); },
     EFaultRoot::Diagnostic, "thrown diagnostic", 0, EHlpCtxKind::None, 0, 0},
    {"token error", [] { throw CMVTokenError(3, "T", 1, 5); }, EFaultRoot::TokenError, "Tokenerror",
     3, EHlpCtxKind::Token, 5, 5},
    {"shared library", [] { throw CSharedLibraryException("no such file"); },
     EFaultRoot::SharedLibrary, "no such file", 0, EHlpCtxKind::None, 0, 0},
    {"unknown", [] { throw SUnrelated{}; }, EFaultRoot::Unknown, "unknown error", 0,
     EHlpCtxKind::None, 0, 0},
    {"unknown int", [] { throw 42; }, EFaultRoot::Unknown, "unknown error", 0, EHlpCtxKind::None, 0,
     0},
};

TEST(FaultRoots, EachRootGivesItsRootTextNumberTableAndSpan)
{
    CLanguageGuard language;
    // Set explicitly so that fault texts do not depend on the language that was current before.
    SetCurrentLanguage(ELanguage::English);
    for (const SRootCase& c : kRoots) {
        // Adds the row name to any failure below, as the checks themselves do not show which row
        // they belong to.
        SCOPED_TRACE(c.name);
        const SFault fault = Describe(c.raise);
        EXPECT_EQ(fault.root, c.root);
        EXPECT_EQ(fault.text, c.text);
        EXPECT_EQ(fault.code, c.code);
        EXPECT_EQ(fault.table, c.table);
        EXPECT_EQ(fault.start, c.start);
        EXPECT_EQ(fault.end, c.end);
    }
}

TEST(FaultRoots, TheFamiliesAreTheRangesTheBoundariesName)
{
    struct SFamily {
        EFaultRoot root;
        bool engine;
        bool standard;
        bool message;
    };
    // The families overlap: EngineError and UserAbort are also standard faults, so code that
    // treats them differently has to ask for the engine family first. Message and InterpreterError
    // belong to the message family alone, and the last four rows to none of the three.
    for (const SFamily& f : {SFamily{EFaultRoot::EngineError, true, true, false},
                             SFamily{EFaultRoot::UserAbort, true, true, false},
                             SFamily{EFaultRoot::FileSystemError, false, true, false},
                             SFamily{EFaultRoot::StandardError, false, true, false},
                             SFamily{EFaultRoot::Message, false, false, true},
                             SFamily{EFaultRoot::InterpreterError, false, false, true},
                             SFamily{EFaultRoot::Diagnostic, false, false, false},
                             SFamily{EFaultRoot::TokenError, false, false, false},
                             SFamily{EFaultRoot::SharedLibrary, false, false, false},
                             SFamily{EFaultRoot::Unknown, false, false, false}}) {
        // The trace shows the root as its enumerator's number.
        SCOPED_TRACE(static_cast<int>(f.root));
        EXPECT_EQ(IsEngineFault(f.root), f.engine);
        EXPECT_EQ(IsStandardFault(f.root), f.standard);
        EXPECT_EQ(IsMessageFault(f.root), f.message);
    }
}

TEST(FaultRoots, EachRootKeepsTheDetailsItsBoundaryReports)
{
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::English);

    // The root table covers the common fields; here the details that only some roots fill are
    // checked. The production and symbol names travel from the exception into the fault.
    const SFault parse =
        Describe([] { throw morva::CMV_ErrorUnexpected("u", 1, 2, "Prod", "Sym", 9); });
    EXPECT_EQ(parse.production, "Prod");
    EXPECT_EQ(parse.symbol, "Sym");
    EXPECT_EQ(parse.kind, static_cast<int32_t>(morva::EMessageKind::ParseError));

    // Null names are replaced by fixed texts, so a reader of the fault gets a printable string in
    // both fields.
    const SFault nameless =
        Describe([] { throw morva::CMV_ParseError("p", 0, 0, nullptr, nullptr, 0); });
    EXPECT_EQ(nameless.production, "unknown production");
    EXPECT_EQ(nameless.symbol, "unknown symbol");

    // The text of an exit ends up in symbol, while the text field of an exit is just "exit", as
    // the table above shows. The flag decides both exitSuccess and the kind.
    const SFault failedExit = Describe([] { throw morva::CMV_Exit("stop here", false); });
    EXPECT_FALSE(failedExit.exitSuccess);
    EXPECT_EQ(failedExit.symbol, "stop here");
    EXPECT_EQ(failedExit.kind, static_cast<int32_t>(morva::EMessageKind::ExitFailed));
    EXPECT_TRUE(Describe([] { throw morva::CMV_Exit("ok", true); }).exitSuccess);

    // The setters have to run before the throw, because throw copies or moves the local object and
    // later changes to it would not reach the handler.
    const SFault interpreter = Describe([] {
        itp::CICppError error("undefined x", 31, 6);
        error.SetPositionOffset(10);
        error.SetFieldIndex(4);
        error.SetFunction("f");
        throw error;
    });
    // Position 6 plus offset 10 gives 16.
    EXPECT_EQ(interpreter.start, 16);  // the offset is part of every position read
    EXPECT_EQ(interpreter.field, 4);
    EXPECT_EQ(interpreter.function, "f");
    // SetFunction was given a name and no position, and the start reported for the function is 16
    // as well, with the offset included.
    EXPECT_EQ(interpreter.functionStart, 16);
    EXPECT_EQ(interpreter.kind, static_cast<int32_t>(morva::EMessageKind::SemError));

    const SFault token = Describe([] { throw CMVTokenError(3, 64, "Scan", 25, 7); });
    // The message built from prefix 64 and id 3 goes into detail, whereas text holds the fixed
    // "Tokenerror". The wording is in the current language, which was set to English at the top.
    EXPECT_EQ(token.detail, "Error in regex scanner: Invalid regular expression");
    EXPECT_EQ(token.rulename, "Scan");
    EXPECT_EQ(token.page, 25);
    EXPECT_EQ(token.field, CMVTokenError::kDefinitionField);

    const SFault diagnostic =
        Describe([] { throw CMVError("d", "R", 9, 11, 3, 4, kDgnLevelWarning, 0); });
    // ASSERT, because the next line dereferences the optional, which would be undefined if it were
    // empty.
    ASSERT_TRUE(diagnostic.diagnostic.has_value());
    // The whole diagnostic is carried along, so it compares equal to one built from the same
    // arguments.
    EXPECT_EQ(*diagnostic.diagnostic, CMVError("d", "R", 9, 11, 3, 4, kDgnLevelWarning, 0));
}

TEST(FaultRoots, ABoundaryThatDoesNotNameARootTellsUnknownError)
{
    const SFault token = Describe([] { throw CMVTokenError(3, "T", 1, 5); });
    // The argument says whether the boundary names this root. With false the caller gets the same
    // text as for an unknown exception, although the fault itself still holds the real one.
    EXPECT_EQ(token.TextIf(false), "unknown error");
    EXPECT_EQ(token.TextIf(true), "Tokenerror");
}

TEST(FaultRoots, WithoutTheRecogniserOnlyTheLowestRootsAreKnown)
{
    // Declared outside the try block so that the result outlives the handler.
    SFault fault;
    try {
        throw morva::CMV_Message("m", morva::EMessageKind::Message);
    } catch (...) {
        // Without the second argument no recogniser is asked, so a message exception, which
        // belongs to the upper layers, counts as unknown.
        fault = DescribeFault(std::current_exception());
    }
    EXPECT_EQ(fault.root, EFaultRoot::Unknown);
    EXPECT_EQ(fault.text, "unknown error");
    // A null exception pointer is answered with Unknown. It must not be rethrown to find its type,
    // since std::rethrow_exception requires a pointer that is not null.
    EXPECT_EQ(DescribeFault(nullptr).root, EFaultRoot::Unknown);
}

}  // namespace
