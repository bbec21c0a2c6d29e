// `CMVAppl_Cl`: the application object, one loaded project with everything a
// host needs around it, and `CApplState`, the set of its state numbers.
//
// It holds the project database, the engine of the last compilation, an
// optional child application object for a preprocessor project, the
// diagnostic list, the host's eleven callbacks, the source and target roots,
// the configuration parameter, the input text and the output streams of runs.
// Loading (`LoadProject`) and compiling (`CompileProject`, engine/applcompile.cpp)
// start here; engine/applcompile.cpp describes how a compilation flows.
// Invariants: the diagnostic list and the state exist from construction to
// destruction; every engine this object makes shares its diagnostic list and
// output streams and reads the host's callbacks from this object's record; a compilation always
// replaces the engine; a failed project read leaves no project, no engine
// and the state set {1}.
// Ownership: the object owns the project database, the engine, the child
// application object, the state and the diagnostic list; a child only points
// back to its parent. The callbacks are the host's plain function pointers.
// Not the boundary of the library (that is the interface object) and not
// the compile driver (that is the engine's).
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/runoutput.h"
#include "engine/targetfile.h"
#include "foundation/bset.h"
#include "foundation/compilerprogress.h"
#include "foundation/continuefunction.h"
#include "foundation/hostcallbacks.h"
#include "foundation/mappedinput.h"
#include "foundation/progress.h"
#include "project/mvappldata.h"

class CMVError;
class CMVErrorData;
class COptionsProjectGlobal;
class CProduction_LINK;
class CResTexts;
class CSerReader;
enum class EHlpCtxKind : int32_t;

// The application state: small state numbers, and the name of the start rule
// that runs start from (empty until a compilation selects one).
//   0 a new project is being set up (until it is read)
//   1 no project elements (a cleared object, or an empty project file)
//   3 the tokens' expressions are kept between compilations (nothing sets it)
//   4, 6 compiled data beyond the engine (nothing sets them; dropped with it)
//   5 the last compilation ended without a level-1 diagnostic
//   9 the object was set up for a project at least once
class CApplState : public CBSet {
public:
    CApplState() = default;
    virtual ~CApplState();

    std::string GetSelected() const { return m_selected; }
    void SetSelected(const std::string& name) { m_selected = name; }

private:
    std::string m_selected;  // the selected start rule's name
};

class CMVAppl_Cl {
public:
    // The state numbers the library itself touches.
    static constexpr int32_t kStateNewProject = 0;
    static constexpr int32_t kStateEmpty = 1;
    static constexpr int32_t kStateKeepRegex = 3;
    static constexpr int32_t kStateCompiledExtra = 4;
    static constexpr int32_t kStateCompiled = 5;
    static constexpr int32_t kStateCompiledMore = 6;
    static constexpr int32_t kStateSetUp = 9;

    // `hostProgramPath` goes to the project database's environment options.
    CMVAppl_Cl(const std::string& hostProgramPath, bool commandLine);
    CMVAppl_Cl(const CMVAppl_Cl&) = delete;
    CMVAppl_Cl& operator=(const CMVAppl_Cl&) = delete;

    // ---- virtual operations, in their order ----
    virtual ~CMVAppl_Cl();
    // Hooks for derived application objects; the library never asks them
    // for more than these fixed answers.
    virtual void OnCreate();
    virtual std::string TestNameConflicts();
    virtual bool IsInterpreterKeyWord(const std::string& word);
    // Compiles the loaded project for `start`; `skipTypeChecks` goes to the
    // compilation's start scope. False when the compilation failed; the
    // causes are in the diagnostic list.
    virtual bool CompileContextProduction(CProduction_LINK* start, bool skipTypeChecks);
    // A fresh start scope for the next transformation run.
    virtual bool NewTransformationStartScope();
    virtual bool PGG(const std::string& target);
    virtual bool PGG(const std::string& target, bool all);
    // Replaces the engine by a new one that carries the current callbacks.
    virtual void NewEngine();

    // ---- resets ----
    // Option defaults, an empty diagnostic list.
    void Init();
    // No project elements, no engine, no preprocessor, state {1}; callbacks,
    // roots, configuration, flags and the selected name stay. `keep`: the
    // project's elements are only dropped from the maps, not deleted.
    void Clear(bool keep);
    // Ready to read a project: cleared, defaults, states 0 and 9.
    void NewProject();

    // ---- settings ----
    void EnableActions(bool on);
    bool GetActions() const { return m_actions; }
    void SetIsCommandlineProgram(bool value);
    bool IsCommandlineProgram() const;
    int32_t GetProductVersionMajor() const;
    int32_t GetProductVersionMinor() const;
    int32_t GetProductVersionRelease() const;
    // The application message `id` in the current language; empty when the
    // table has no text for it.
    std::string GetString(int32_t id);
    void SetSourceRoot(const std::string& root);
    void SetTargetRoot(const std::string& root);
    void SetConfigParam(const std::string& text);
    // Valid until the member changes.
    const char* GetTargetRoot() const { return m_targetRoot.c_str(); }
    const char* GetConfigParam() const { return m_configParam.c_str(); }

    // ---- host callbacks; null: the event is not wanted ----
    // This object keeps the one record of them; every engine it makes reads
    // that record, and a change reaches the current engine at once.
    const SHostCallbacks& GetCallbacks() const { return m_callbacks; }
    void SetCallbacks(const SHostCallbacks& callbacks);
    // One callback of the record each.
    void SetOnBeginDocument(OnBeginDocumentFn callback);
    void SetOnEndDocument(OnEndDocumentFn callback);
    void SetOnEnterProduction(OnEnterProductionFn callback);
    void SetOnExitProduction(OnExitProductionFn callback);
    void SetOnAcceptToken(OnAcceptTokenFn callback);
    void SetOnBeginBranch(OnBeginBranchFn callback);
    void SetOnEndBranch(OnEndBranchFn callback);
    void SetOnParserMessage(OnParserMessageFn callback);
    void SetOnException(OnExceptionFn callback);
    // The file runs call these two themselves.
    void SetOnFileSuccess(OnFileSuccessFn callback);
    void SetOnFileError(OnFileErrorFn callback);

    // ---- the project ----
    // Reads the project file at `path` (taken as given). False after a fault
    // that went to `OnException`; without that callback a read fault is
    // thrown as `CWhatError`. After a read fault the object is cleared.
    bool LoadProject(const std::string& path);
    void SerRead(CSerReader& reader);
    std::string GetProjectName() const;
    std::string GetProjectPath() const;
    COptionsProjectGlobal* GetProjectOptions() const;
    CProduction_LINK* FindProduction(const std::string& name) const;
    CMVApplData::TokenMap::iterator GetTokensBegin();
    CMVApplData::TokenMap::iterator GetTokensEnd();
    CMVApplData::ProductionMap::iterator GetProductionsBegin();
    CMVApplData::ProductionMap::iterator GetProductionsEnd();
    CMVApplData::ElementMap::iterator GetElementsBegin();
    CMVApplData::ElementMap::iterator GetElementsEnd();

    // ---- state ----
    void SetSelected(const std::string& name);
    std::string GetSelected() const;
    void SetStateOn(int32_t state);
    void SetStateOff(int32_t state);
    const CApplState& GetState() const { return *m_state; }

    // ---- diagnostics ----
    bool HasStrongErrors() const;
    int32_t GetErrorCount() const;
    // Throws `std::out_of_range` unless 0 <= i < `GetErrorCount()`.
    const CMVError& GetError(int32_t i) const;
    void ClearErrors();
    // Both drop a diagnostic equal to a stored one.
    void AddError(const CMVError& error);
    void AddError(const std::string& text, const std::string& rulename, int32_t startPos,
                  int32_t endPos, int32_t field, uint8_t page, uint8_t level, int32_t messageId,
                  EHlpCtxKind kind);

    // ---- compiling (engine/applcompile.cpp) ----
    // Compiles the loaded project for its start rule. Nothing of a failure
    // leaves as an exception: it is in the diagnostic list or went to
    // `OnException`.
    bool CompileProject();
    // The "Startrule" option, else the project's name, when the project
    // holds a production of that name; else empty.
    std::string GetProjectStartRuleName() const;
    // The expressions of all tokens; false when one cannot be computed.
    bool ComputeAllRegexTexts(bool fromScratch);
    // Throws `CWhatErrorInternal` when there is no engine.
    void AssertEngine() const;
    // Drops the engine and the compiled states; `keep` goes to the engine's `Clear`.
    void ClearCompiler(bool keep);
    // Drops what a compilation attached to the project's elements.
    void ResetScripts();
    bool NewWorkbenchStartScope(bool skipTypeChecks);
    // After the engine's compilation answered false.
    void OnCompileError();
    // Every level-1 diagnostic to `OnException`, also when the compilation
    // failed before it made an engine; nothing when the compilation's failed
    // start scope has reported them already.
    void ReportErrors();

    // ---- transformation runs (engine/applrun.cpp) ----
    // Text runs: `text` null counts as empty. The result text's characters,
    // valid until `result` changes; null for a result with a NUL byte, which
    // a C string cannot carry (its offset reported as an exception).
    const char* TransformTextToText(const char* text, bool newScope, bool lastInput,
                                    const std::string& extra, std::string& result);
    // The run's success; its product is the XML document the actions build.
    bool TransformTextToTree(const char* text, bool newScope, bool lastInput,
                             const std::string& extra);
    // The preprocessor's road: a fresh start scope and the last-input flag.
    const char* TransformText(const char* text, std::string& result, bool* success,
                              const std::string& sourceName, const std::string& targetName,
                              const std::string& extra);
    // The common road of text runs over the input text already in place.
    const char* TransformInputText(std::string& result, bool* success,
                                   const std::string& sourceName, const std::string& targetName,
                                   bool newScope, bool lastInput, const std::string& extra);
    // File runs; each reports to `OnFileSuccess` or `OnFileError`.
    bool TransformSource(const std::string& source, const std::string& target, bool newScope,
                         bool lastInput, bool append, const std::string& extra);
    // Source and target may be the same file: the run then writes a
    // temporary file beside it, which replaces it only after success.
    bool TransformSourceTarget(const std::string& source, const std::string& target,
                               const std::string& extra);
    bool DoTransformSourceTarget(const std::string& source, const std::string& target,
                                 bool* success, bool append, bool newScope, bool lastInput,
                                 const std::string& extra);
    // The source file into the input text; `*bom` set for a UTF-8 source
    // that begins with the byte-order mark.
    bool ReadInput(const std::string& source, const std::string& target, bool* bom);
    // The run's target, the output file (UTF-8 targets too: the run's output is
    // already UTF-8 then).
    bool OpenFile(const std::string& path, bool append, bool bom);
    bool OpenOutputFile(const std::string& path, bool binary, bool append);
    // False when flushing or closing the output file failed.
    bool CloseFile();
    bool RedirectOutput(const std::string& path, bool append, bool utf8, bool bom);
    bool RedirectOutputBinary(const std::string& path, bool append, bool utf8, bool bom);
    void ResetOutput();
    void SetInput(const char* begin, const char* end);
    bool ClPrepareStart(bool* success, const std::string& sourceName, bool lastInput,
                        const std::string& targetName, const std::string& sourceRoot,
                        const std::string& targetRoot, const std::string& configParam,
                        const std::string& extra);
    bool ExecuteToText(bool* success, std::string& result, bool utf8Target);
    bool ExecuteToFile(bool* success);
    const std::string& GetInputText() const { return m_inputText; }
    const char* GetSourceRoot() const { return m_sourceRoot.c_str(); }

    // ---- preprocessor and backups (engine/applpreprocess.cpp) ----
    // Makes, loads and compiles the child; throws `CWhatError` (45) when the
    // preprocessor is already in the chain of parents.
    void Preprocess();
    // `text` through the child, in place; faults become diagnostics (page 24).
    void PreprocessText(std::string& text, const std::string& sourceName,
                        const std::string& targetName);
    // The source file through the child into the input text.
    const char* Preprocess(const std::string& source, const std::string& target,
                           const std::string& sourceRoot, const std::string& targetRoot, bool* bom);
    // Deletes the child application object.
    void ClearPreprocessor();
    CMVAppl_Cl* GetPreprocessor() const { return m_preprocessor.get(); }
    CMVAppl_Cl* GetParent() const { return m_parent; }
    // Copies `source` to `backup`, replacing an old backup only after the copy succeeded.
    bool Backup(const std::string& source, const std::string& backup);
    bool BackupTransform(const std::string& source, const std::string& backup,
                         const std::string& target, const std::string& extra);

    // ---- progress displays and the host's continue function ----
    // Each application object has its own and hands them to every engine it
    // makes (and to its preprocessor child), so one object's compilations
    // and runs never report to another's display or ask another's host.
    // A display stays its installer's; null: the command-line one again.
    // Each setter answers what it replaced, so that a caller can put it back.
    CProgressAbstr* SetRunProgress(CProgressAbstr* progress);
    CProgressAbstr& GetRunProgress() const { return *m_runProgress; }
    CCompilerProgressAbstr* SetCompilerProgress(CCompilerProgressAbstr* progress);
    CCompilerProgressAbstr& GetCompilerProgress() const { return *m_compilerProgress; }
    // Stores `function` (null: no host question) and answers it, as the
    // export does; its own compiler progress asks it, and the interpreter
    // gets it when the next engine binds it.
    ContinueFn SetContinueFunction(ContinueFn function);
    ContinueFn GetContinueFunction() const { return m_continue; }

    // The engine of the last compilation, or null.
    CEngine_Cl* GetEngine() const { return m_engine.get(); }

private:
    // `OnParserMessage` with message 42 and the preprocessor's name (kind 4, code 42).
    void ReportPreprocessingFailure();
    // Makes the input text of a text run `text`, read as a file run reads
    // the same bytes from its source: decoded from UTF-8 when `decode` is
    // set and the project reads UTF-8 ("SourceEncoding" 1). False after an
    // ill-formed text was reported to `OnException`.
    bool TakeInputText(const char* text, bool decode);
    // `text` to `OnException`, when that callback is set.
    void ReportException(const std::string& text) const;
    // The progress displays and the continue function to the engine.
    void HandProgressToEngine();
    // Sets one field of the callback record and passes the record on.
    template <typename Callback>
    void SetCallback(Callback SHostCallbacks::*field, Callback callback);
    // One diagnostic for an exception that ended a compilation.
    void AddCompileError(const std::string& text, const std::string& rulename, int32_t position,
                         int32_t messageId, EHlpCtxKind kind);

    std::unique_ptr<CApplState> m_state;
    CMVApplData m_project;
    std::unique_ptr<CEngine_Cl> m_engine;

protected:
    // The child that holds the preprocessor project, made when a run first
    // needs it; it points back here through its `m_parent`.
    std::unique_ptr<CMVAppl_Cl> m_preprocessor;
    CMVAppl_Cl* m_parent = nullptr;  // the object this one preprocesses for; not owned

private:
    bool m_actions = true;  // compile and run semantic actions
    // The last compilation's start scope failed and told its diagnostics to
    // `OnException` itself; `ReportErrors` then does not tell them again.
    bool m_errorsReported = false;
    // The application messages; not owned; null until the table is registered.
    CResTexts* m_applTexts = nullptr;
    std::unique_ptr<CMVErrorData> m_errors;  // shared with every engine made here
    CTargetFile m_outFile;                   // the target of file runs
    SHostCallbacks m_callbacks;              // the host's callbacks; the engine reads them here
    // The command-line compiler progress of this object; it asks `m_continue`.
    CCompilerProgress_CL m_ownCompilerProgress;
    CProgressAbstr* m_runProgress = &CommandLineRunProgress();            // never null; not owned
    CCompilerProgressAbstr* m_compilerProgress = &m_ownCompilerProgress;  // never null; not owned
    ContinueFn m_continue = nullptr;                                      // the host's; not owned
    std::string m_sourceRoot;
    std::string m_targetRoot;
    std::string m_configParam;
    std::string m_inputText;     // the text of the current text run
    CMappedInput m_inputSource;  // the source of the current file run: mapped, or read
    CRunOutput m_out;            // the narrow output of runs; every engine writes here
    std::wostringstream m_wout;  // the wide output of runs
};
