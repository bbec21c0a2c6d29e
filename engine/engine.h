// `CEngine_Cl`: the compiled form of one project's start production and the
// runner of its transformations.
//
// The application object makes a new engine for every compilation, drives
// the compilation through it and afterwards runs transformations on it. The
// engine keeps the compile store of that compilation, the run-time parse
// state every run uses, and the run-time context of the current start scope:
// the interpreter's name oracle, the XML document holder and the start scope
// itself (the run-time parse-state plug-in belongs to the compile store).
// Made: callbacks set → `InitCompile` → `InitParserData` → a new start scope
// → the compilation → any number of runs; `Clear`, `Reset` and `ResetCoData`
// return parts of it to the made state.
// Invariants: the notation parsers serve the engine only while it compiles
// or makes a start scope (engine/notationlease.h): the rule parser then
// registers into its store and both take its project's defaults; the parse
// state never points to a plug-in the store has deleted.
// Ownership: the engine owns the grammar analysis, the XML writer, the start
// scope and the name oracle and embeds the store and the parse state; the
// project, the diagnostic list and the output streams are the application
// object's. Not the compile driver or the run side: those build on this.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "engine/mvitp_pstateplugin.h"
#include "grammar/parsestate.h"
#include "engine/runoutput.h"
#include "foundation/compilerprogress.h"
#include "foundation/continuefunction.h"
#include "foundation/fault.h"
#include "foundation/hostcallbacks.h"
#include "foundation/progress.h"
#include "grammar/engineabstr.h"
#include "grammar/runtable.h"

class CCompSymbolSets;
class CMVApplData;
class CMVErrorData;
class CResTexts;
namespace itp {
class CScopeBase;
class CScopeLocal;
}  // namespace itp
namespace morva {
class CMV_Message;
class CMV_Xerces;
}  // namespace morva

class CEngine_Cl : public CEngineAbstr {
public:
    using ParseState = CMVParseState<char>;
    // The answer of the sixteen node-kind operations nothing here drives.
    static constexpr int32_t kNotDriven = 4;

    // `out` and `wout` are the application object's run outputs: a run
    // empties them; a text run's result is taken from `out`, a file run
    // streams `out` into its target.
    CEngine_Cl(CMVApplData* project, CRunOutput* out, std::wostringstream* wout,
               CMVErrorData* errors, bool actions);
    CEngine_Cl(const CEngine_Cl&) = delete;
    CEngine_Cl& operator=(const CEngine_Cl&) = delete;
    ~CEngine_Cl() override;

    SEngineStepResult Step(CProduction& node) override;
    SEngineStepResult Step(CProduction_LINK& node) override;
    SEngineStepResult Step(CProduction_COND& node) override;
    SEngineStepResult Step(CProduction_T& node) override;
    SEngineStepResult Step(CProduction_IF& node) override;
    SEngineStepResult Step(CProduction_BR& node) override;
    SEngineStepResult Step(CProduction_NT& node) override;
    SEngineStepResult Step(CProduction_ALT& node) override;
    SEngineStepResult Step(CProduction_OPT& node) override;
    SEngineStepResult Step(CProduction_OREP& node) override;
    SEngineStepResult Step(CProduction_REP& node) override;
    SEngineStepResult Step(CProduction_SEM& node) override;
    SEngineStepResult Step(CProduction_INCL& node) override;
    SEngineStepResult Step(CProduction_COUNT& node) override;
    SEngineStepResult Step(CProduction_SKIP& node) override;
    SEngineStepResult Step(CProduction_ANY& node) override;

    // ---- own virtual operations, in their order ----
    // Removes the analysis, the start scope, the store's contents (all of
    // them with `bAll`), the name oracle and the XML writer.
    virtual void Clear(bool bAll);
    // Loads the interpreter plug-in once per engine and re-initialises it
    // on every call; later calls hand it this engine's continue function again.
    virtual void LoadAndInitInterpreter();
    // A new start scope: fresh plug-ins, the project's productions and
    // element scripts defined in the interpreter's class scope. `out` null:
    // the engine's own narrow stream. False when a diagnostic was recorded;
    // the level-1 diagnostics then go to `OnException`.
    virtual bool NewStartScope(bool outputMode, bool skipTypeChecks, bool withElements,
                               std::ostream* out);
    // Resets the interpretation state of the current sub-grammar's nodes,
    // its look-ahead and call nodes and every registered terminal: what the
    // single-step form leaves in them. A run needs none of it (it keeps its
    // state outside the graph) and does not call it.
    virtual void ClearExecution();
    // Called by the application object right after making the engine.
    virtual void InitCompile();
    // Builds the scanners of every node reachable from `production`; false
    // when a token could not be compiled (a diagnostic says which).
    virtual bool MakeScanner(CProduction_LINK* production);
    // The scanners of every production of the stand-in start production's
    // sub-grammar; the compilation of a project does not use it.
    virtual bool MakeScannerForAll();
    // Asked at every cancellation point of a compilation; true: go on.
    virtual bool ProgressStep(int32_t step);
    // A new name oracle, run-time plug-in and XML writer, handed to the
    // interpreter and the parse state.
    virtual void NewPlugins(bool utf8Target, std::ostream* out, std::wostream* wout,
                            std::ostream* extraStream);

    // ---- runs (engine/enginerun.cpp) ----
    // A run: `SetInput`, `PrepareStart`, `ResetOutput`, then `ExecuteToText`
    // or `ExecuteToFile`. The input stays the caller's for the whole run.
    void SetInput(const char* begin, const char* end);
    // False when `startName` is no production (the run is then finished
    // without touching `*success`) or the engine is not compiled.
    bool PrepareStart(const std::string& startName, bool* success, const std::string& sourceName,
                      bool lastInput, const std::string& targetName, const std::string& sourceRoot,
                      const std::string& targetRoot, const std::string& configParam,
                      const std::string& extraParam);
    bool PrepareStart(CProduction_LINK* start, const std::string& sourceName, bool lastInput,
                      const std::string& targetName, const std::string& sourceRoot,
                      const std::string& targetRoot, const std::string& configParam,
                      const std::string& extraParam);
    void ResetOutput();
    bool RedirectOutput(const std::string& path, bool append, bool utf8, bool bom);
    bool RedirectOutputBinary(const std::string& path, bool append, bool utf8, bool bom);
    // Interprets the start production; every caught run-time exception
    // becomes a host callback and the success flag. False: the run failed.
    bool Execute(bool* success, bool* exitSuccess);
    bool ExecuteToText(bool* success, std::string& result, bool utf8Target);
    // Streams the output into `file` while the run goes on, and then the
    // incomplete-run banner when the run did not read its input to the end.
    bool ExecuteToFile(bool* success, std::ostream& file);
    bool ClFinish(bool* success, bool exitSuccess);
    // The input was read to its end, or only ignorable characters remain.
    bool FinishMatch();
    bool AllIgnoreCharTest();
    // How many characters at the start of [text, text + length) the
    // project's ignore scanner skips; 0 when nothing is compiled.
    int32_t IgnoredLength(const char* text, int32_t length);
    // The messages the plug-in recorded during the run, to `OnParserMessage`.
    void PrintMessages();
    // The run's source name, handed to `OnBeginDocument`.
    const std::string& GetRunText() const { return m_runText; }

    // ---- not virtual ----
    // The store back to its state after construction; the oracle goes and
    // the compiled flag is cleared. Analysis, start scope and XML writer stay.
    void Reset();
    // Ends the plug-in's redirection, forgets the plug-in, clears the store.
    void ResetCoData(bool bAll);
    // The engine message `id` in the current language; empty without text.
    std::string GetString(int32_t id);
    void EnableActions(bool on) { m_actions = on; }
    bool GetActions() const { return m_actions; }

    // The host's callbacks: `record` (borrowed; it must outlive the engine,
    // as the application object's own record does) is read from now on, and
    // the run-time parse state takes a copy of its parse events. Called
    // again whenever the record changes.
    void SetCallbacks(const SHostCallbacks* record);
    const SHostCallbacks& GetCallbacks() const { return *m_callbacks; }

    // The progress displays and the host's continue function this engine's
    // compilations and runs use (borrowed; null displays: the command-line
    // ones): the run's goes to the run-time parse state, whose sub-parses
    // share it, the compiler's to the analysis and the scanner construction,
    // the continue function to the interpreter when this engine binds it.
    // The application object hands over its own after making the engine and
    // whenever one of them changes; an engine made alone uses its own
    // command-line objects and no continue function.
    void SetProgress(CProgressAbstr* run, CCompilerProgressAbstr* compile, ContinueFn function);
    CCompilerProgressAbstr& GetCompilerProgress() const { return *m_compilerProgress; }
    CProgressAbstr& GetRunProgress() const { return *m_parseState.Run().progress; }

    // Every level-1 diagnostic's text to `OnException`, in list order.
    void ReportErrors();
    bool IsCompiled() const { return m_compiled; }
    // The compiled productions as run tables, made when a compilation ends;
    // for one that stopped at its conflicts, made from the graph as it
    // stands when first asked for (to list its steps). Empty before.
    const CRunTable& GetRunTable() const;
    void SetCompiled(bool compiled) { m_compiled = compiled; }
    // Prepares the store for a compilation from `startProduction` (null:
    // the store's stand-in start production).
    void InitParserData(CProduction_LINK* startProduction);
    // The project-wide checks that open a compilation; false when the
    // compilation cannot go on. Faults are diagnostics.
    bool CheckOptions();
    // Defines the project's productions and, with `withElements`, its
    // element scripts in `classScope`. False, with one diagnostic, at the
    // first fault; nothing after it runs.
    bool AddElements(itp::CScopeBase* classScope, bool skipTypeChecks, bool withElements);

    // ---- the compile driver ----
    // The whole compilation for `start`: texts, sub-grammars, script code,
    // symbol sets, scanners, inclusions, circular look-aheads. False when a
    // step stopped it; faults in the project are diagnostics.
    bool ParseContextProduction(CProduction_LINK* start);
    // Compiles the actual sub-grammar from its start production.
    bool ParseStartProduction(CProduction_LINK* start, bool lookAhead, int32_t kind, bool addEof);
    // One production's text.
    bool ParseProduction(CProduction_LINK* production, bool lookAhead, int32_t kind);
    // One round of the productions the texts parsed so far call.
    bool ParseContextSubProduction(bool lookAhead, int32_t kind);
    // One round each of the pending inclusion, script-called and look-ahead
    // start productions.
    bool ParseInclusionProduction();
    bool ParseUsedByItpProductions();
    bool ParseLookAheadProductions();
    using VisitedLinks = std::map<std::string, CProduction_LINK*>;
    // Take over what an already-parsed production calls, directly or not.
    void FetchCalledProds(CProduction_LINK* production, int32_t kind, VisitedLinks& visited);
    void FetchCalledLookAheadProds(CProduction_LINK* production, VisitedLinks& visited);
    // Settles the nonterminal nodes of the actual sub-grammar.
    void FinishParserData();
    void CheckCircularLA();
    // Every production the compilation numbered, by number.
    std::vector<CProduction_LINK*> NumberedProductions() const;
    // The run tables of the numbered productions, made anew.
    const CRunTable& BuildRunTable() const;

    // ---- script code of the actual sub-grammar ----
    // The walks' function objects (defined with the code compilation).
    class CFO_ParseMachine;
    class CFO_ParseScannerActions;
    class CFO_CheckTypes;
    // Parses and type-checks it (with `actionsOff` only the conditions);
    // true when the diagnostic list holds no error afterwards.
    bool ParseMachines(bool actionsOff);
    // What a look-ahead needs: conditions and token actions.
    bool ParseLAActionsOnly();

    // ---- symbol sets and scanners of the sub-grammars ----
    bool MakeSystems();
    bool CompSymbolSetsStart(bool bAll);
    bool CompSymbolSets(const std::string& startProduction, bool bComplete);
    void MakeScanner(CProduction_LINK* production, const std::string& system);
    bool MakeInclusionScanner(CProduction_LINK* production);

    ParseState& GetParseState() { return m_parseState; }
    CCoData& GetCoData() { return m_coData; }
    CMVApplData* GetProject() const { return m_project; }
    CMVErrorData* GetErrors() const { return m_errors; }
    itp::CScopeLocal* GetStartScope() const { return m_startScope.get(); }
    CItp_PStatePlugin* GetOracle() const { return m_oracle.get(); }
    morva::CMV_Xerces* GetXmlWriter() const { return m_xmlWriter.get(); }
    CCompSymbolSets* GetAnalysis() const { return m_analysis.get(); }
    // The analysis is made by the symbol-set computation, in a unit that
    // knows its type; the engine only keeps and drops it.
    void SetAnalysis(std::shared_ptr<CCompSymbolSets> analysis)
    {
        m_analysis = std::move(analysis);
    }
    bool IsInterpreterLoaded() const { return m_interpreterLoaded; }
    // Whether the interpreter (one per process) still serves the start scope
    // this engine made last: false before it made one, and after any other
    // start scope was made since, by another engine or application object.
    bool HoldsInterpreter() const;
    OnBeginDocumentFn GetOnBeginDocument() const { return m_callbacks->onBeginDocument; }
    OnEndDocumentFn GetOnEndDocument() const { return m_callbacks->onEndDocument; }
    OnParserMessageFn GetOnParserMessage() const { return m_callbacks->onParserMessage; }
    OnExceptionFn GetOnException() const { return m_callbacks->onException; }

protected:
    // The start scope proper; `extraStream` is the oracle's further stream.
    bool NewStartScope(bool outputMode, bool skipTypeChecks, bool withElements,
                       std::ostream* extraStream, std::ostream* out);

private:
    // The message's seven values to `OnParserMessage`, when that callback is set.
    void ReportParserMessage(const morva::CMV_Message& message) const;
    // The same for a message that ended a run, as its fault describes it.
    void ReportParserMessage(const SFault& message) const;
    // Ends the run's file redirections and gives the output back to the host.
    void EndRunOutput();
    // The plug-in forgets its redirection and the state forgets the plug-in.
    void DropRunPlugin();
    // Whether a level-1 diagnostic arrived since the list held `count`.
    bool StrongErrorSince(int32_t count) const;
    // Has the name oracle register the project's names with the interpreter.
    void RegisterNames();
    // Parses `production`'s declarations and defines it as callable in `classScope`.
    void DefineProduction(CProduction_LINK& production, itp::CScopeBase* classScope,
                          bool skipTypeChecks);

    // The shared pointer only keeps the analysis' deleter with it: the engine
    // is its one owner.
    std::shared_ptr<CCompSymbolSets> m_analysis;
    CRunOutput* m_out;            // the application object's narrow output; not owned
    std::wostringstream* m_wout;  // its wide output; not owned
    CMVErrorData* m_errors;       // the application object's diagnostic list; not owned
    bool m_compiled = false;
    bool m_utf8NoteGiven = false;  // the note that text results are UTF-8 went to OnException
    mutable std::optional<CRunTable> m_runTable;  // made by BuildRunTable
    CMVApplData* m_project;                       // not owned
    CCoData m_coData;
    ParseState m_parseState;
    std::unique_ptr<morva::CMV_Xerces> m_xmlWriter;  // the current start scope's document holder
    bool m_interpreterLoaded = false;
    uint64_t m_interpreterTurn = 0;  // the interpreter's initialisation our start scope made
    bool m_actions;                  // compile all script code, not only conditions
    std::unique_ptr<itp::CScopeLocal> m_startScope;  // under the interpreter's class scope
    std::unique_ptr<CMVItp_PStatePlugin> m_oracle;   // the interpreter's name oracle
    CResTexts* m_engineTexts;                        // the process-wide engine messages; not owned
    // The host's callbacks: the application object's record, or a record
    // without any while none was set; never null, not owned.
    const SHostCallbacks* m_callbacks;
    // The compiler progress of an engine made alone; it asks `m_continue`.
    CCompilerProgress_CL m_ownCompilerProgress;
    CCompilerProgressAbstr* m_compilerProgress = &m_ownCompilerProgress;  // never null; not owned
    ContinueFn m_continue = nullptr;  // the host's; handed to the interpreter at binding
    // The run: the input (the caller's text), its start production and source name.
    const char* m_inputBegin = nullptr;
    const char* m_inputEnd = nullptr;
    CProduction_LINK* m_runStart = nullptr;  // not owned
    std::string m_runText;
};
