// SHostCallbacks: the one record of the host's eleven callbacks.
//
// A host sets each callback through its export; the interface object writes
// it into the application object's record, which is the only place they are
// kept. The engine reads that record through a pointer; its run-time parse
// state holds a copy of it, refreshed whenever the record changes, so that
// the token loop tests a callback without going through a pointer. Adding a
// callback means one field here (and its export).
// A null pointer means the event is not wanted. The callbacks are the host's
// plain functions: nothing here owns anything. Not for the interpreter's or
// the mail plug-in's own hooks.
#pragma once

#include <cstdint>

// The document a run reads: its name when it begins; its end.
using OnBeginDocumentFn = void (*)(const char* name);
using OnEndDocumentFn = void (*)();
// A production is entered (name, number) or left.
using OnEnterProductionFn = void (*)(const char* production, int32_t number);
using OnExitProductionFn = void (*)();
// Node name, symbol, scan start, token start, token end (offsets from the
// input begin), 1 for a skip node and 0 otherwise.
using OnAcceptTokenFn = void (*)(const char* node, int32_t symbol, int32_t scanStart, int32_t start,
                                 int32_t end, int32_t skip);
// Branch name and kind: 3 option, 4 and 5 repetitions, 6 counted, 7 conditional loop.
using OnBeginBranchFn = void (*)(const char* branch, int32_t kind);
using OnEndBranchFn = void (*)();
// Text, start and end position, production name, symbol name, message kind, code.
using OnParserMessageFn = void (*)(const char* text, int32_t start, int32_t end,
                                   const char* production, const char* symbol, int32_t kind,
                                   int32_t code);
using OnExceptionFn = void (*)(const char* text);
// The file runs' reports: source path, target path, text.
using OnFileSuccessFn = void (*)(const char* source, const char* target, const char* text);
using OnFileErrorFn = void (*)(const char* source, const char* target, const char* text);

struct SHostCallbacks {
    OnBeginDocumentFn onBeginDocument = nullptr;
    OnEndDocumentFn onEndDocument = nullptr;
    OnEnterProductionFn onEnterProduction = nullptr;
    OnExitProductionFn onExitProduction = nullptr;
    OnAcceptTokenFn onAcceptToken = nullptr;
    OnBeginBranchFn onBeginBranch = nullptr;
    OnEndBranchFn onEndBranch = nullptr;
    OnParserMessageFn onParserMessage = nullptr;
    OnExceptionFn onException = nullptr;
    OnFileSuccessFn onFileSuccess = nullptr;
    OnFileErrorFn onFileError = nullptr;
};
