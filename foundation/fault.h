// SFault: one caught exception, described in the terms every boundary of the
// engine needs: which root it comes from, its text, its number, the span it
// points at, and what a diagnostic made of it is looked up by.
//
// The engine raises exceptions of several unrelated roots: its own
// `CWhatError` family (with the project reader's `CObjectEx`), the
// diagnostic `CMVError` thrown by value, the runtime's message family, the
// interpreter's `itp::CICppError`, the project's `CMVTokenError` and the
// plug-in loader's `CSharedLibraryException`; beside them the standard and
// Boost.Filesystem exceptions. A boundary (an export, the interface object,
// a compilation, a run, the interpreter's code parsing) catches everything
// with `catch (...)` and hands `std::current_exception()` to `DescribeFault`;
// that is the one place that knows the roots. The boundary then decides from
// `root` what the fault becomes there: a diagnostic, a host report, or the
// exception passed on (`throw;`) when the boundary does not handle that root.
// Roots defined above this folder are recognised by a hook the higher folder
// supplies (`FaultRecogniser`); each such hook tries its own roots and then
// the hook of the folder below it, so the most derived class is met first.
// A plain value: it owns its texts and borrows nothing.
// Not for control flow inside a parse: "this alternative does not match" is a
// return value, never an exception.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"

// Where a caught exception comes from. Each range has its First/Last markers
// and one predicate below.
enum class EFaultRoot : uint8_t {
    // -- the engine's own exceptions, `CWhatError` and its refinements; text is what()
    EngineError,    // CWhatError itself, the project reader's CObjectEx among them
    InternalError,  // CWhatErrorInternal: a broken assumption of the engine
    SystemError,    // CWhatErrorSystem: code is a message id of the engine's table
    UserAbort,      // CUserAbort: the user stopped the compilation or run
    // -- other standard exceptions; text is what()
    FileSystemError,  // boost::filesystem::filesystem_error
    OutOfMemory,      // std::bad_alloc
    StandardError,    // any other std::exception
    // -- the runtime's message family; text, span, names, kind and code of the message
    Message,           // CMV_Message, CMV_Warning, CMV_Error
    ParseError,        // CMV_ParseError and its subclasses; code is a grammar message id
    SemanticError,     // CMV_SemError, CMV_NodeError
    Exit,              // CMV_Exit: a rule ended the parse; exitSuccess tells how
    InterpreterError,  // itp::CICppError: code is an interpreter message id; field, function
    // -- other roots of the engine, no standard exceptions
    Diagnostic,     // CMVError thrown by value; `diagnostic` holds it, text its message
    TokenError,     // CMVTokenError: text "Tokenerror", detail the worded message
    SharedLibrary,  // CSharedLibraryException: the loader's text
    // -- anything else; text "unknown error"
    Unknown,

    FirstEngine = EngineError,
    LastEngine = UserAbort,
    FirstStandard = EngineError,
    LastStandard = StandardError,
    FirstMessage = Message,
    LastMessage = InterpreterError,
};

// A `CWhatError` (the project reader's errors and the user's abort included).
constexpr bool IsEngineFault(EFaultRoot root)
{
    return root >= EFaultRoot::FirstEngine && root <= EFaultRoot::LastEngine;
}
// Derived from std::exception.
constexpr bool IsStandardFault(EFaultRoot root)
{
    return root >= EFaultRoot::FirstStandard && root <= EFaultRoot::LastStandard;
}
// One of the runtime's message family (the interpreter's error included).
constexpr bool IsMessageFault(EFaultRoot root)
{
    return root >= EFaultRoot::FirstMessage && root <= EFaultRoot::LastMessage;
}

// The text of a fault whose root nobody knows.
inline constexpr const char* kUnknownFaultText = "unknown error";

struct SFault {
    EFaultRoot root = EFaultRoot::Unknown;
    // The root's own words: what(), the message's text, the diagnostic's
    // message, the loader's text; `kUnknownFaultText` for an unknown root.
    std::string text = kUnknownFaultText;
    // The sender's number: the message's code, the engine's or the
    // interpreter's message id, the token error's detail id, the project
    // reader's code; 0 when the root has none.
    int32_t code = 0;
    // The message table `code` belongs to, for a diagnostic's help page:
    // Parse, Itp, Engine, Token, or None when `code` names no message.
    EHlpCtxKind table = EHlpCtxKind::None;
    // Character positions the sender gave (message family: start and end;
    // token error: its position in both), else 0.
    int32_t start = 0;
    int32_t end = 0;
    // The element text a diagnostic points into: the interpreter error's
    // field index, the token error's field; kDefaultDgnField otherwise.
    int32_t field = kDefaultDgnField;
    // Message family: the kind number as hosts get it, production and
    // symbol name as the message answers them (its defaults included).
    int32_t kind = 0;
    std::string production;
    std::string symbol;
    // Exit: true when the rule asked to end the parse successfully.
    bool exitSuccess = false;
    // Interpreter error: the script function whose body raised it and the
    // span in that function's code; empty when none.
    std::string function;
    int32_t functionStart = 0;
    int32_t functionEnd = 0;
    // Token error: the worded message, the token's or scanner's name and
    // the page it is shown on.
    std::string detail;
    std::string rulename;
    uint8_t page = 0;
    // Diagnostic: the thrown diagnostic itself.
    std::optional<CMVError> diagnostic;

    // The text when the boundary names the fault, else "unknown error".
    const std::string& TextIf(bool named) const;
};

// Recognises roots of a higher folder: fills `fault` and answers true when
// `error` is one of them, answers false otherwise (and leaves `fault` alone).
using FaultRecogniser = bool (*)(const std::exception_ptr& error, SFault& fault);

// Describes `error`: first through `higher` when given, then the roots this
// folder knows, else Unknown. Never throws, except std::bad_alloc while
// copying a text.
SFault DescribeFault(const std::exception_ptr& error, FaultRecogniser higher = nullptr);
