// `CProduction_LINK`: the head of one production, the only node kind a
// project file stores ("CProduction_LINK", class version 3).
//
// It carries the production's name, rule text, declarations and local
// options (option word, ignore characters, local inclusion production), the
// state of its text parse, the sets only a whole production has, and the
// links the compiler attaches (inclusion node, skip scanner). The rule
// parser hangs the production's graph under it as its first child.
// Invariants: without option bit 0 (UseLocalOptions) the head has no local
// options, and a read or written head carries empty ignore characters and
// inclusion name; the tree record's local-options flag equals
// `HasLocalOptions`; the not-in-look-ahead node, once set, stays until `Reset`.
// Ownership: the project database owns its heads; a head owns its code
// pieces and its script-call object, never its graph, its inclusion node,
// its not-in-look-ahead node or its skip scanner.
#pragma once

#include <cstdint>
#include <string>

#include "grammar/production.h"

class CExprProdImpl;
class CMemberFunctionImpl;
class CMVMachineCallable;
class CProduction_INCL;
class CRuleTextParser;

class CProduction_LINK : public CProduction {
public:
    static constexpr char kClassName[] = "CProduction_LINK";
    static constexpr int16_t kClassVersion = 3;

    // The state of the rule text's parse.
    static constexpr uint8_t kNotParsed = 0;  // the rule text is not parsed
    static constexpr uint8_t kParsed = 1;     // parsed into the graph
    static constexpr uint8_t kStartParsed =
        2;  // parsed as a sub-grammar's start, with what it needs
    static constexpr uint8_t kParseIgnored =
        4;  // its code had a semantic error: left out of code work

    CProduction_LINK();
    CProduction_LINK(const std::string& name, const std::string& text);

    ~CProduction_LINK() override;
    // Reads or writes the stored form; the fields present depend on the
    // stored version (see grammar/production_link.cpp).
    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }
    void SetOptions(uint32_t word) override;
    void SetOption(uint32_t bit, bool value) override;
    void ResetOptions() override;
    // No effect: a head keeps no generated name.
    void SetGenName(const std::string& name) override;
    void SetSkipScanner(CNodeSkipScanner* scanner) override;
    CNodeSkipScanner* GetSkipScanner() const override;
    // Clears the words and resets the whole rule below; never the next sibling.
    void ResetToDefault() override;
    bool GetIsReachable() const override;
    void SetIsReachable(bool reachable) override;
    // Ready for the next compilation: keeps the stored texts, the option
    // word, the ignore characters and the local inclusion name.
    void Reset(bool resetSymbol) override;
    // Parses the parameter and return-type declarations into the head's
    // machine once (splitting them first while the rule text is unparsed);
    // false with the diagnostics in the list.
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    // The declarations' interpreted or exported part; empty before they are split.
    bool HasParameterDecl(bool interpretable) const override;
    std::string GetParameterDecl(bool interpretable) const override;
    // A head has no parameter expressions.
    bool HasParameterExpr(bool interpretable) const override;
    std::string GetParameterExpr(bool interpretable) const override;
    bool HasReturntypeDecl(bool interpretable) const override;
    std::string GetReturntypeDecl(bool interpretable) const override;
    // The head's own FIRST set: for a head the next set and FIRST are one set.
    CBSet* GetNextSet() override;
    // A production is nullable when its rule is: these pass down to the rule
    // body and record the answer as the production's own.
    bool CompNullableNode(bool& changed) override;
    bool IsDoWhileBegin() override;
    bool CompNullableGraph(bool& changed) override;
    bool CompNullableNextGraph(bool& changed) override;
    // The two questions as above, for their records only: whether every
    // result their walk can record is final, so that asking again would
    // record nothing. `waitsOnCall`: a result waits on a rule it calls,
    // whose walk alone can make it final.
    bool CompNullableGraphSettled(bool& changed, bool& waitsOnCall);
    bool CompNullableNextGraphSettled(bool& changed, bool& waitsOnCall);
    // Enters the rule body once per visited set.
    bool SkipFollows(CProdVisitedSet& visited) override;
    // Walks the rule body, stores the result as the rule's FIRST set and marks it final.
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    bool CompInnerFirstSet(CBSet& set) override;
    void CompSkipSym(bool& changed, CMVErrorData* diagnostics) override;
    void CompAnySet(bool flag) override;
    void CompSkipSet(bool flag) override;
    CProduction_ANY* LeadingAny(bool withinRule) override;
    CProduction_SKIP* LeadingSkip() override;
    // Moves the tokens from FIRST to debug-FIRST, then asks the rule body.
    bool AnySetsErase(const CBSet& set) override;
    bool SkipAltsSetAdd(const CBSet& set) override;
    void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk) override;
    // The skip symbol of the rule's leftmost leaf; a leftmost descent that
    // comes back to a node it passed is refused ("can't derive to terminals").
    int32_t GetSkipSym() override;
    int32_t GetNextSkipSym() const override;
    // A head has no follow skip symbol: -1, and setting one is accepted and dropped.
    int32_t GetFollowSkipSym() const override;
    bool SetFollowSkipSym(int32_t symbol) override;
    bool HasLocalInclusion() const override;
    bool HasLocalOptions() const override;
    // The production that the head's inclusion node includes, or null.
    CProduction_LINK* GetInclusionProd() const override;
    bool GetInterpretable() const override;
    bool GetParseIgnore() const override;
    // The own scanner and the rule below; never the next sibling.
    void SetInclusionScanner() override;
    // Checks the declared parameters, the rule below and the rest of the chain.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    bool CanBeUsedInLA() const override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    // Run form: a called production raises the enter and exit events around
    // its rule; the start production of a run also calls the script's
    // "OnBeginDocument" and "OnEndDocument" and runs the last inclusions.
    KIV_DECLARE_PRODUCTION_STEP()

    // The effective option `bit`: the head's own bit when it decides that
    // bit (bits 5 and 17 always, others with local options), else `fallback`.
    bool TestTotalOption(uint32_t bit, bool fallback) const;
    // The head's own bit and whether the head decides it (`found`).
    bool TestOverwrittenGlobalOption(uint32_t bit, bool& found) const;
    // Switches local options off when they only repeat the project's word
    // (bits 0, 5 and 17 aside) for the same inclusion production.
    void CheckLocalOptions(uint32_t projectWord, const std::string& projectInclusion);
    std::string GetLocalInclusionProdName() const;
    std::string GetIgnoreChars() const;

    void SetInclusionIncl(CProduction_INCL* node);
    CProduction_INCL* GetInclusionIncl() const { return m_pInclusionIncl; }
    void SetIsStartRule(bool value);
    bool GetIsStartRule() const { return m_bIsStartRule; }
    void SetParseState(uint8_t state);
    uint8_t GetParseState() const { return m_nParseState; }
    // True for the states 1 to 3.
    bool GetIsParsed() const;
    // Keeps the first node only.
    void SetNotLaProd(CProduction* node);
    CProduction* GetNotLAProd() const { return m_pNotLAProd; }

    // Rule numbers of the productions that can end with a call of this one.
    const CBSet& GetAuxNtSet() const { return m_AuxNtSet; }
    void AuxNtSetAddItem(int32_t rule);
    void AuxNtSetDelItem(int32_t rule);
    // The FOLLOW set united over `m_AuxNtSet` (the virtual `GetFollowSet`
    // keeps answering the head's own FOLLOW set).
    void UnitedFollowSetUnite(const CBSet& set);
    const CBSet& GetUnitedFollowSet() const;
    // Frees the united FOLLOW set: only the analysis reads it, and a new
    // compilation makes it again, so a finished compilation need not keep it.
    void ReleaseUnitedFollowSet() { m_UnitedFollowSet.Reset(); }
    // Symbol numbers of the calls of this production.
    const CBSet& GetInstances() const { return m_Instances; }
    void InstancesAddItem(int32_t symbol);
    // Adds EOF to the FOLLOW set; answers whether it was there before.
    bool AddEof();
    void SetNextSkipSym(int32_t symbol);

    // ---- runs (grammar/production_link_run.cpp) ----
    // Begins a parse here: reads the first token and runs the rule. From
    // script code (`fromScript`) the state's names and, in a look-ahead, its
    // scan position are given back, and a stopped parse answers false (or,
    // while exceptions are wanted, throws the errors it recorded since).
    itp::CVariable Start(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                         bool fromScript);
    // The start of a parse from the engine: the document functions and the
    // production events around `Start` (not in a sub-parse), then the
    // inclusions still pending at the end of the input.
    CRunValue RunStart(CMVStepState& state, itp::CScopeBase* scope, bool execute);
    // Has `parser` (the compilation's rule parser) build the graph from the
    // rule text once (`lookAhead`: the production serves look-aheads); false
    // with the diagnostics in the list (grammar/production_link_text.cpp).
    bool ParseText(CRuleTextParser& parser, CMVErrorData* diagnostics, bool lookAhead);
    // Makes the production callable by script code running in `scope`, on
    // parse states made from `state`; nothing without machine.
    void ExecuteProddef(itp::CScopeBase* scope, CMVStepState* state);
    // Split the declaration texts into interpreted and exported parts; true
    // when there is no text. A return type is declared by its text before
    // the first "/".
    bool SeparateParamDeclCode(CMVErrorData* diagnostics);
    bool SeparateReturntypeDeclCode(CMVErrorData* diagnostics);
    // Parses the interpreted parameter declaration into the head's machine;
    // the second form into a caller's machine (a call learns what it must
    // pass), false when the declarations were never split.
    bool ParseParamDecl(CItp_PStatePlugin* oracle);
    bool ParseParamDecl(CMVMachineCallable* machine, const std::string& name, int32_t position,
                        CItp_PStatePlugin* oracle);
    bool ParseReturntypeDecl(CItp_PStatePlugin* oracle);
    // Enters the declared parameters with their defaults into `scope`; false
    // without parsed declarations or after a reported fault.
    bool DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name);
    // The type check has shown that the production declares no parameter
    // and its body's code no name at the body's own level.
    bool DeclaresNothing() const { return m_pFirstChild && !m_pFirstChild->NeedsOwnScope(); }
    // The parameters declared in `scope` with their default values, for a
    // run that starts at this production; nothing without parameters.
    void DefaultParamValuesToScope(itp::CScopeBase* scope);
    // The declared return type's code; 1 (no value) without a machine.
    uint8_t GetReturnType() const;
    // A variable of the declared return type; empty when none is declared.
    itp::CVariable GetReturntype() const;
    // Type check of the production's code, once per compilation; nothing for
    // an ignored production or code that did not parse.
    void StartCheckTypes(itp::CScopeBase* scope);
    // Checks what the rule returns against the declared return type.
    void CheckReturntype(const itp::CVariable& value, int32_t position, const std::string& name);

private:
    // The code pieces, made on first need.
    CMemberFunctionImpl& CodePieces(CMVErrorData* diagnostics);
    // The head's machine, made on first need.
    CMVMachineCallable* Callable();

    // Copies the local-options flag into the tree record.
    void SyncLocalOptions();

    bool m_bIsReachable = false;  // reachable from the current start production
    bool m_bIsStartRule = false;  // start production of the coming compilation or run
    uint8_t m_nParseState = kNotParsed;
    bool m_bCheckTypesDone = false;
    int32_t m_nNextSkipSym = -1;  // skip symbol that can open the production; -1: none
    CBSet m_AuxNtSet;            // rule numbers of productions that can end with a call of this one
    CBSet m_UnitedFollowSet;     // FOLLOW united over `m_AuxNtSet`
    CBSet m_Instances;           // symbol numbers of the calls of this production
    std::string m_sIgnoreChars;  // local option; empty without local options
    std::string m_sLocalInclusionProd;               // local option; empty without local options
    CMemberFunctionImpl* m_pFunctionImpl = nullptr;  // owned; made when the code is parsed
    CExprProdImpl* m_pExprProd = nullptr;            // owned; made for calls from script code
    CProduction_INCL* m_pInclusionIncl = nullptr;    // borrowed; the inclusion that applies here
    CProduction* m_pNotLAProd = nullptr;         // borrowed; first node forbidding look-ahead use
    CNodeSkipScanner* m_pSkipScanner = nullptr;  // borrowed; goes with the next scanner
};
