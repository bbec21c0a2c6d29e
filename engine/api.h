// `CMV_ApiAbs` and `CMV_Api`: the interface object behind the exported C
// functions, a thin layer of virtual operations over the application object.
//
// A C++ host may reach it through `_MV_Get_Api` instead of the exports, so the
// order of the virtual operations is part of the library's binary interface
// (a host that binds it must use the same compiler): never reorder them.
// Beyond forwarding it adds four things: a relative project path is taken
// against the host program's folder, a project whose compilation failed is
// cleared, a file run's paths become the source and target roots, and the
// transformation and backup operations catch every exception and report it
// to the kept `OnException` copy instead of letting it leave the library.
// Every other operation logs and rethrows, like the engine's classes.
// Ownership: the application object is borrowed (the exports' static holder
// owns both objects); this object owns its text buffer only.
//
// Addition: `GetDiagnostics` comes after the destructor and the 31
// operations, so a host built against the table without it still finds
// every operation where it was; no export forwards to it.
#pragma once

#include <string>
#include <vector>

#include "engine/appl.h"

// One entry of the diagnostic list, copied out for a host: the fields of
// the list's entry that say what and where, as the list holds them.
struct SMV_Diagnostic {
    int level = 0;  // 0 warning, 1 error (fails a compilation), 2 and 4 interpreter messages
    std::string production;  // the production, token or script element concerned; may be empty
    std::string text;        // the finished message text
    int field = 0;  // the element's text it concerns: 2 text, 3 action, 4 return type, 5 parameters
    int page = 0;   // the kind of element: 1 token, 5 production, 8 script element,
                    // 24 preprocessor, 25 the whole project
    int startPos = 0;  // character offsets in that text where the span begins
    int endPos = 0;    // and where it ends
};

// What `GetDiagnostics` answers.
struct SMV_Diagnostics {
    std::vector<SMV_Diagnostic> entries;  // in the order they arrived
    // The positions a run reports (parser messages) count decoded
    // characters, not bytes: the loaded project reads its inputs as UTF-8
    // ("SourceEncoding" 1), the texts of text runs as well as the sources
    // of file runs.
    bool fileRunCountsCharacters = false;
};

class CMV_ApiAbs {
public:
    // ---- the virtual operations, in their binary order ----
    virtual ~CMV_ApiAbs() = default;
    virtual int GetProductVersionMajor() = 0;
    virtual int GetProductVersionMinor() = 0;
    virtual int GetProductVersionRelease() = 0;
    virtual void SetIsCommandlineProgram(bool value) = 0;
    virtual bool IsCommandlineProgram() = 0;
    virtual bool LoadProject(const char* path) = 0;
    virtual std::string GetProjectPath() = 0;
    virtual bool CompileProject() = 0;
    virtual void SetSourceRoot(const char* root) = 0;
    virtual void SetTargetRoot(const char* root) = 0;
    virtual const char* GetTargetRoot() = 0;
    virtual void SetConfigParam(const char* text) = 0;
    virtual const char* GetConfigParam() = 0;
    virtual bool BackupTransform(const char* source, const char* backup, const char* target,
                                 const char* extra) = 0;
    virtual bool TransformToFileN2One(const char* source, const char* target, bool newScope,
                                      bool lastInput, const char* extra) = 0;
    virtual bool TransformToFileOne2One(const char* source, const char* target,
                                        const char* extra) = 0;
    virtual bool TransformFile(const char* source, const char* target, bool newScope,
                               bool lastInput, bool append, const char* extra) = 0;
    virtual const char* TransformTextToText(const char* text, bool newScope, bool lastInput,
                                            const char* extra) = 0;
    virtual bool TransformTextToTree(const char* text, bool newScope, bool lastInput,
                                     const char* extra) = 0;
    virtual void EnableActions(bool on) = 0;
    virtual void SetOnBeginDocument(OnBeginDocumentFn callback) = 0;
    virtual void SetOnEndDocument(OnEndDocumentFn callback) = 0;
    virtual void SetOnEnterProduction(OnEnterProductionFn callback) = 0;
    virtual void SetOnExitProduction(OnExitProductionFn callback) = 0;
    // The branch setters come before the accept-token setter here, unlike
    // the order of the exports.
    virtual void SetOnBeginBranch(OnBeginBranchFn callback) = 0;
    virtual void SetOnEndBranch(OnEndBranchFn callback) = 0;
    virtual void SetOnAcceptToken(OnAcceptTokenFn callback) = 0;
    virtual void SetOnParserMessage(OnParserMessageFn callback) = 0;
    virtual void SetOnException(OnExceptionFn callback) = 0;
    virtual void SetOnFileSuccess(OnFileSuccessFn callback) = 0;
    virtual void SetOnFileError(OnFileErrorFn callback) = 0;
    // ---- additions, after the operations above ----
    // The diagnostic list as it stands: after a compilation (also a failed
    // one, until the next project is loaded) its errors and warnings; a run
    // adds to them, among others an error that left a script function's
    // body (named as the production, positions in its text, page 8), whose
    // text the run also handed to OnException.
    virtual SMV_Diagnostics GetDiagnostics() = 0;
    // The compiled project's run tables, one line per step of each
    // production (grammar/runtable.h); empty while no project is compiled.
    virtual std::string GetRunListing() = 0;
    // How many bytes at the start of [text, text + length) the compiled
    // project's ignore characters (or pattern) skip: where the token after
    // them begins. 0 while no project is compiled.
    virtual int IgnoredLength(const char* text, int length) = 0;
    // Compiles the loaded project as `CompileProject` does (a failure is
    // reported and cleared alike; `compiled` tells which) and answers its
    // run tables as `GetRunListing` does, also after a compilation that
    // failed on LL(1) conflicts alone: each step a conflict names ends in
    // "<- " and the conflict's message. Empty after any other failure.
    virtual std::string CompileForListing(bool* compiled) = 0;
};

class CMV_Api : public CMV_ApiAbs {
public:
    // Sets the application's command-line flag. `hostProgramPath` is the
    // executable whose folder relative project paths are taken against.
    CMV_Api(const char* hostProgramPath, CMVAppl_Cl* application);
    CMV_Api(const CMV_Api&) = delete;
    CMV_Api& operator=(const CMV_Api&) = delete;
    // Leaves the application object alone.
    ~CMV_Api() override;

    int GetProductVersionMajor() override;
    int GetProductVersionMinor() override;
    int GetProductVersionRelease() override;
    void SetIsCommandlineProgram(bool value) override;
    bool IsCommandlineProgram() override;
    // A new project first; a relative path is taken against the host
    // program's folder, never the current one. Read faults arrive as the
    // application object reports them (thrown `CWhatError` without
    // `OnException`); a Boost file-system error becomes a `CWhatError`.
    bool LoadProject(const char* path) override;
    std::string GetProjectPath() override;
    // A failed compilation reports its errors to `OnException` and clears
    // the project: it must be loaded again.
    bool CompileProject() override;
    void SetSourceRoot(const char* root) override;
    void SetTargetRoot(const char* root) override;
    const char* GetTargetRoot() override;
    void SetConfigParam(const char* text) override;
    const char* GetConfigParam() override;

    // ---- the six operations that catch every exception of their work ----
    bool BackupTransform(const char* source, const char* backup, const char* target,
                         const char* extra) override;
    // Appends to the target (a new start scope still writes it afresh).
    bool TransformToFileN2One(const char* source, const char* target, bool newScope, bool lastInput,
                              const char* extra) override;
    bool TransformToFileOne2One(const char* source, const char* target, const char* extra) override;
    // The roots become the folders of source and target taken against the
    // current folder; the run gets both paths as given.
    bool TransformFile(const char* source, const char* target, bool newScope, bool lastInput,
                       bool append, const char* extra) override;
    // Points into the text buffer: valid until the next text run or until
    // this object goes; null when the run ended in an exception.
    const char* TransformTextToText(const char* text, bool newScope, bool lastInput,
                                    const char* extra) override;
    // Empties the text buffer first.
    bool TransformTextToTree(const char* text, bool newScope, bool lastInput,
                             const char* extra) override;

    void EnableActions(bool on) override;
    void SetOnBeginDocument(OnBeginDocumentFn callback) override;
    void SetOnEndDocument(OnEndDocumentFn callback) override;
    void SetOnEnterProduction(OnEnterProductionFn callback) override;
    void SetOnExitProduction(OnExitProductionFn callback) override;
    void SetOnBeginBranch(OnBeginBranchFn callback) override;
    void SetOnEndBranch(OnEndBranchFn callback) override;
    void SetOnAcceptToken(OnAcceptTokenFn callback) override;
    void SetOnParserMessage(OnParserMessageFn callback) override;
    // Keeps its own copy for the catch handlers of the six operations above.
    void SetOnException(OnExceptionFn callback) override;
    void SetOnFileSuccess(OnFileSuccessFn callback) override;
    void SetOnFileError(OnFileErrorFn callback) override;
    SMV_Diagnostics GetDiagnostics() override;
    std::string GetRunListing() override;
    int IgnoredLength(const char* text, int length) override;
    std::string CompileForListing(bool* compiled) override;

    // The host's `OnException` from the application object's record, or
    // null; not part of the binary order.
    OnExceptionFn GetOnException() const { return m_appl->GetCallbacks().onException; }

private:
    // Runs `work`; every exception it raises goes to the host's `OnException`
    // (the engine's and the file system's `what()`, a message's own text,
    // or "unknown error" for every other root) and the answer is `failed`.
    template <typename Result, typename Work>
    Result Catching(const char* name, Result failed, Work&& work);

    CMVAppl_Cl* m_appl;         // borrowed
    std::string m_programPath;  // the host program's executable
    std::string m_text;         // the output of the last text run
};
