/* The public C interface of libkiv_engine.so: the 32 exported functions and
   the host's eleven callbacks. Usable from C and C++; a host that loads the
   library with dlopen binds the names below with dlsym (the KivXxxFn
   pointer types match them).

   Every text argument may be NULL and then counts as the empty text. Texts
   handed to a callback are valid only during the call; the text that
   _TransformTextToText returns stays valid until the next
   _TransformTextToText, _TransformTextToTree or _Free. No exception leaves
   an export: a failure is reported through the callbacks and answered with
   false, 0 or NULL. Between _Free and the next _Init every export but
   _Init, _SetContinueFn and the three version queries does nothing and
   answers false, 0 or NULL; the versions are always 1.7.5.

   One export at a time. An export called while another export of the same
   library runs - from inside one of its callbacks or from another thread -
   does nothing: it reports "an export of the engine was called while another
   one runs ..." to the OnException callback and answers false, 0 or NULL
   (a version query its version, _SetContinueFn NULL without storing). The
   running export is not touched. _MV_Get_Api is never refused, but the
   interface object it answers follows the same rule unchecked: never call it
   from a callback or from two threads. A host that uses one library from
   several threads makes them take turns; two threads may each use a copy
   of the library of their own at the same time.

   One application per process. The exports serve the one application
   object that _Init makes and _Free destroys: one project at a time. A C++
   host may make further application objects (engine/appl.h) and use them
   in turns, on one thread at a time like the exports: each compiles and
   runs its own project, with its own output, messages, events, progress
   displays and continue function (_SetContinueFn sets the one of the
   exports' object, and keeps it for the next after _Free and _Init), and
   none sees another's compiled grammar or project options. They share the
   script interpreter, which is one per process: a run that asks to go on
   in the start scope of the run before (newScope false) after another
   application object compiled or ran gets a fresh start scope, as after
   preprocessing, and the script variables of the earlier runs start again.

   The number before each export is its fixed ordinal. */
#ifndef KIV_ENGINE_H
#define KIV_ENGINE_H

#ifdef __cplusplus
/* The C++ interface object of _MV_Get_Api (engine/api.h); opaque to C. */
class CMV_Api;
extern "C" {
#else
#include <stdbool.h>
typedef struct CMV_Api CMV_Api;
#endif

/* ---- host callbacks; NULL: the event is not wanted ---- */

/* The run's source: the source path of a file run, "" for a text run. */
typedef void (*KivOnBeginDocument)(const char* name);
typedef void (*KivOnEndDocument)(void);
/* Raised by the main parse of a run only, never by look-aheads or
   sub-parses that script code starts. */
typedef void (*KivOnEnterProduction)(const char* production, int number);
typedef void (*KivOnExitProduction)(void);
/* Offsets are characters from the beginning of the input; `skip` is 1 for a
   SKIP node. */
typedef void (*KivOnAcceptToken)(const char* node, int symbol, int scanStart, int tokenStart,
                                 int tokenEnd, int skip);
/* Kinds: 3 option, 4 zero or more, 5 one or more, 6 counted, 7 conditional loop. */
typedef void (*KivOnBeginBranch)(const char* branch, int kind);
typedef void (*KivOnEndBranch)(void);
/* Kinds: 1 successful exit, 2 failed exit, 3 warning, 4 error, 5 parse
   error, 6 semantic error. */
typedef void (*KivOnParserMessage)(const char* text, int start, int end, const char* production,
                                   const char* symbol, int kind, int code);
typedef void (*KivOnException)(const char* text);
typedef void (*KivOnFileSuccess)(const char* source, const char* target, const char* text);
typedef void (*KivOnFileError)(const char* source, const char* target, const char* text);

/* Text encodings. A text run (_TransformTextToText, _TransformTextToTree)
   gives what a file run gives for the same bytes: a project whose
   "SourceEncoding" is 1 reads the text as UTF-8 (a byte-order mark skipped;
   an ill-formed text or a character without a Windows-1252 byte fails the
   run, its byte offset told to KivOnException), and one whose
   "TargetEncoding" is 1 writes the text result as UTF-8. With a
   preprocessor, the first preprocessor project reads the text, as it reads
   a file run's source.
   The note below reaches KivOnException before the first text run of a
   compiled project whose "TargetEncoding" is 1 starts (once per
   compilation, not at every run). It is no failure: the run goes on, and
   its result and success are told as for any other run. */
#define KIV_UTF8_TEXT_RESULT_NOTE "the text result is written as UTF-8 (TargetEncoding 1)"

/* Asked during long compilations and runs (script loops, the progress
   question after a token at least every 64 KiB of input, WHILE loops, a file
   run's waits); false means stop: the run ends as a user abort, and a file
   run leaves its target as it was. */
typedef bool (*KivContinueFn)(void);

/* ---- exports, by ordinal ---- */

/* The hosts find the exports by these names, leading underscore included.
   NOLINTBEGIN(bugprone-reserved-identifier) */
/*  1 */ void _Init(void);
/*  2 */ void _Free(void);
/*  3 The C++ interface object (engine/api.h), or NULL; a C++ host
      that calls it must be built with the same compiler. Its 31 virtual
      operations keep their order; two additions are appended after them:
      GetDiagnostics, the compilation's errors and warnings (and a run's
      script errors out of a function) with their production, text, field,
      page and positions, which no export hands out; GetRunListing, the
      compiled project's run tables as text (what morvane --explain
      prints). */
CMV_Api* _MV_Get_Api(void);
/*  4 */ int _GetVersionMajor(void);
/*  5 */ int _GetVersionMinor(void);
/*  6 */ int _GetVersionRelease(void);
/*  7 */ bool _IsCommandlineProgram(void);
/*  8 */ void _SetIsCommandlineProgram(bool value);
/*  9 */ void _SetOnBeginDocument(KivOnBeginDocument callback);
/* 10 */ void _SetOnEndDocument(KivOnEndDocument callback);
/* 11 */ void _SetOnEnterProduction(KivOnEnterProduction callback);
/* 12 */ void _SetOnExitProduction(KivOnExitProduction callback);
/* 13 */ void _SetOnAcceptToken(KivOnAcceptToken callback);
/* 14 */ void _SetOnBeginBranch(KivOnBeginBranch callback);
/* 15 */ void _SetOnEndBranch(KivOnEndBranch callback);
/* 16 */ void _SetOnParserMessage(KivOnParserMessage callback);
/* 17 */ void _SetOnException(KivOnException callback);
/* 18 */ void _SetOnFileSuccess(KivOnFileSuccess callback);
/* 19 */ void _SetOnFileError(KivOnFileError callback);
/* 20 A relative path is taken against the host program's folder. */
bool _LoadProject(const char* path);
/* 21 A failed compilation clears the project: load it again before retrying. */
bool _CompileProject(void);
/* 22 */ void _SetSourceRoot(const char* root);
/* 23 */ void _SetTargetRoot(const char* root);
/* 24 */ void _SetConfigParam(const char* text);
/* 25 Appends to the target unless newScope is set. */
bool _TransformToFileN2One(const char* source, const char* target, bool newScope, bool lastInput,
                           const char* extra);
/* 26 Source and target may name the same file. */
bool _TransformToFileOne2One(const char* source, const char* target, const char* extra);
/* 27 Copies source to backup first. */
bool _BackupTransform(const char* source, const char* backup, const char* target,
                      const char* extra);
/* 28 */
bool _TransformFile(const char* source, const char* target, bool newScope, bool lastInput,
                    bool append, const char* extra);
/* 29 The run's output text. NULL when an exception ended the call (its text
      went to KivOnException), among them "Internal error : engine == NULL"
      while no project is compiled. A run that fails after it started (a parse
      error, a failed exit, an error of its script code) answers the output
      written so far, not NULL: the callbacks (KivOnParserMessage,
      KivOnException) tell the failure. A result with a NUL byte, which
      the returned C string would end at, is refused: NULL, and
      KivOnException is told "the text result has a NUL byte at byte
      offset N: a text run cannot hand it over (a file run can)". */
const char* _TransformTextToText(const char* text, bool newScope, bool lastInput,
                                 const char* extra);
/* 30 */
bool _TransformTextToTree(const char* text, bool newScope, bool lastInput, const char* extra);
/* 31 */ void _EnableActions(bool on);
/* 32 Returns the function now stored. */
KivContinueFn _SetContinueFn(KivContinueFn function);
/* NOLINTEND(bugprone-reserved-identifier) */

/* Pointer types for dlsym, one per export. */
typedef void (*KivInitFn)(void);
typedef void (*KivFreeFn)(void);
typedef CMV_Api* (*KivGetApiFn)(void);
typedef int (*KivGetVersionFn)(void);
typedef bool (*KivIsCommandlineProgramFn)(void);
typedef void (*KivSetIsCommandlineProgramFn)(bool);
typedef void (*KivSetOnBeginDocumentFn)(KivOnBeginDocument);
typedef void (*KivSetOnEndDocumentFn)(KivOnEndDocument);
typedef void (*KivSetOnEnterProductionFn)(KivOnEnterProduction);
typedef void (*KivSetOnExitProductionFn)(KivOnExitProduction);
typedef void (*KivSetOnAcceptTokenFn)(KivOnAcceptToken);
typedef void (*KivSetOnBeginBranchFn)(KivOnBeginBranch);
typedef void (*KivSetOnEndBranchFn)(KivOnEndBranch);
typedef void (*KivSetOnParserMessageFn)(KivOnParserMessage);
typedef void (*KivSetOnExceptionFn)(KivOnException);
typedef void (*KivSetOnFileSuccessFn)(KivOnFileSuccess);
typedef void (*KivSetOnFileErrorFn)(KivOnFileError);
typedef bool (*KivLoadProjectFn)(const char*);
typedef bool (*KivCompileProjectFn)(void);
typedef void (*KivSetTextFn)(const char*);
typedef bool (*KivTransformToFileN2OneFn)(const char*, const char*, bool, bool, const char*);
typedef bool (*KivTransformToFileOne2OneFn)(const char*, const char*, const char*);
typedef bool (*KivBackupTransformFn)(const char*, const char*, const char*, const char*);
typedef bool (*KivTransformFileFn)(const char*, const char*, bool, bool, bool, const char*);
typedef const char* (*KivTransformTextToTextFn)(const char*, bool, bool, const char*);
typedef bool (*KivTransformTextToTreeFn)(const char*, bool, bool, const char*);
typedef void (*KivEnableActionsFn)(bool);
typedef KivContinueFn (*KivSetContinueFnFn)(KivContinueFn);

#ifdef __cplusplus
}
#endif

#endif /* KIV_ENGINE_H */
