// `CProduction_T`: a terminal, the node that reads one token of a rule.
//
// Its symbol is the token's number and its FIRST set holds that number; its
// name is the token's name and its text the token's definition. Besides the
// token it may carry a transitional action (code run whenever the token is
// accepted), a member function defined by the token's own action text with
// the parameter expressions written after the token, and what the analysis
// finds after it: the next set, the skip symbol that can follow it and that
// skip's scanner. Skip and any-token nodes derive from it.
// Invariants: a terminal's nullability is final and false after
// `ResetToDefault`, its next set counts as complete; it keeps no scopes.
// Ownership: it owns its parameter-expression and action pieces; neither the
// member function (the compile store's) nor the skip scanner.
#pragma once

#include <memory>
#include <string>

#include "grammar/compactname.h"
#include "grammar/production.h"

class CMemberFunctionImpl;
class CTokenFunction;

class CProduction_T : public CProduction {
public:
    // A terminal at a source position of a production (SKIP and ANY pass their codes).
    CProduction_T(int32_t position, CProduction_LINK* head, const std::string& name,
                  ENodeKind type);
    // A terminal without position or head; `flag` is the tree record's successor flag.
    CProduction_T(const std::string& name, int32_t flag, ENodeKind type);

    ~CProduction_T() override;
    std::string GetGenName() const override;
    void SetGenName(const std::string& name) override;
    const char* GetGenNamePtr() const override;
    void SetActionText(const std::string& text) override;
    void SetSkipScanner(CNodeSkipScanner* scanner) override;
    CNodeSkipScanner* GetSkipScanner() const override;
    // Nullability final and false, next set complete; then the rest of the chain.
    void ResetToDefault() override;
    bool GetGetNext() const override;
    // Keeps the member function, the parameter expressions and the action text.
    void Reset(bool resetSymbol) override;
    itp::CScopeBase* PopScope() override;
    bool HasParameterDecl(bool interpretable) const override;
    std::string GetParameterDecl(bool interpretable) const override;
    bool HasParameterExpr(bool interpretable) const override;
    std::string GetParameterExpr(bool interpretable) const override;
    // Stores the interpreted (interpretable) or the exported (exportable)
    // parameter text written after the symbol in the rule; the code pieces
    // are made on first use, their diagnostics go to `errors`.
    void SetParameterExpr(const std::string& text, bool interpretable, bool exportable,
                          CMVErrorData* errors);
    CBSet* GetNextSet() override;
    // A terminal reads a token: never nullable, never leads into a break,
    // skip or any-token node.
    bool CompNullableNode(bool& changed) override;
    bool CompNullableGraph(bool& changed) override;
    bool CompNullableNextGraph(bool& changed) override;
    bool HasDirectBreak(int32_t breakSym, int32_t depth) override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    // Adds the symbol; the walk ends here.
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    // Only passes on: a token read before hides the next sibling's skip symbol.
    void CompSkipSym(bool& changed, CMVErrorData* diagnostics) override;
    // Notes whether an any-token node can come right after the terminal.
    void CompAnySet(bool flag) override;
    CProduction_ANY* LeadingAny(bool withinRule) override;
    CProduction_SKIP* LeadingSkip() override;
    void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk) override;
    int32_t GetNextSkipSym() const override;
    // Accepted and dropped: a terminal has no skip symbol of its own.
    bool SetSkipSym(int32_t symbol) override;
    // Also adds the symbol to the FIRST set.
    void SetSym(int32_t symbol) override;
    bool GetInterpretable() const override;
    // With every bit (`ready::kAll`) the node's own defaults come back.
    void ResetIsReady(uint16_t mask) override;
    // Parses the member function's call and the transitional action once;
    // false with the diagnostics in the list.
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    // Checks what the token hands to a waiting action (and the member
    // function's arguments), then the rest of the chain; an interpreter
    // error is thrown on at the token's position.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()
    // After every fetched token of a run: reports each new percent of the
    // input to the run progress (never in a sub-parse or look-ahead) and
    // otherwise asks whether to go on; false: the user stopped the run.
    virtual bool ProgressStep(CMVStepState& state);
    // The run form's progress question after a token: asked in full only
    // where the state says it is due; a stop answer aborts the run.
    void AskProgress(CMVStepState& state);

    void NextSetUnite(const CBSet& set);
    void SetNextSkipSym(int32_t symbol);
    void SetMemberFunction(CTokenFunction* function);
    CTokenFunction* GetMemberFunction() const
    {
        return m_pCode ? m_pCode->memberFunction : nullptr;
    }
    // Parses the transitional action once; an action naming an output or
    // token function is refused with a diagnostic at the token.
    bool ParseScannerAction(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag);
    // Type check of the member function and the transitional action, once
    // per compilation; nothing for code that did not parse or is ignored.
    void StartCheckTypes(itp::CScopeBase* scope);
    std::string GetActionText() const { return m_pCode ? m_pCode->actionText : std::string(); }

protected:
    friend class CTableRun;  // runs the terminal's step

    // An accepted token: the state's last-token name, then, outside
    // sub-parses and look-aheads, the host's callback with `symbol` and
    // `skipFlag` and the scope's event.
    void ReportAccepted(CMVStepState& state, itp::CScopeBase* scope, int32_t symbol,
                        int32_t skipFlag);
    // An accepted token in single-step driving: the state's last-token name
    // and, outside sub-parses, the scope's event; no host callback here.
    void ReportAcceptedInStep(CMVStepState& state);
    // The observer hears of the token accepted last.
    void ReportToken(CMVStepState& state);
    // A code diagnostic at the token (messages 117 and 118).
    void AddCodeError(CMVErrorData* diagnostics, int32_t messageId);
    // The member function's share of the code work: parsing its code and
    // its call's declarations and expressions into the node's machine, its
    // own type check, and the check of the call's arguments and of what it
    // hands to a waiting action.
    bool ParseMemberFunctionCall(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag);
    void StartCheckMemberFunction(itp::CScopeBase* scope);
    void CheckMemberFunctionCall(itp::CScopeBase* scope);

    // The token's code: a record made only for a terminal that has some.
    // Most terminals of a large grammar have none, and kept in every node
    // these fields took a tenth of its bytes.
    struct SCode {
        SCode() = default;
        SCode(const SCode&) = delete;
        SCode& operator=(const SCode&) = delete;
        ~SCode();

        CTokenFunction* memberFunction = nullptr;      // borrowed; the compile store's
        CMemberFunctionImpl* paramExprCode = nullptr;  // owned; made with the parameter text
        std::string actionText;                        // the transitional action's code
        CMemberFunctionImpl* actionCode = nullptr;     // owned; made when the action is parsed
    };
    // The record, made at the first need.
    SCode& Code();
    bool HasActionText() const { return m_pCode && !m_pCode->actionText.empty(); }
    CMemberFunctionImpl* ParamExprCode() const
    {
        return m_pCode ? m_pCode->paramExprCode : nullptr;
    }

    // These two first: they fill the base's last word.
    bool m_bTypeCheckStarted = false;
    int32_t m_nNextSkipSym = -1;                 // skip node right after the terminal; -1: none
    std::unique_ptr<SCode> m_pCode;              // null while the token has no code
    CCompactName m_sGenName;                     // token identifier, running number, rule
    CBSet m_NextSet;                             // tokens that can follow the terminal
    CNodeSkipScanner* m_pSkipScanner = nullptr;  // borrowed; scanner of `m_nNextSkipSym`
};
