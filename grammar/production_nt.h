// `CProduction_NT`: a call of another production from a rule.
//
// Its first child is the called production's head, linked by the compile
// store right after construction; walks that descend through first children
// therefore enter the called production, which the call does not own.
// Besides the call's own data it keeps what the analysis finds after it: the
// next set, the skip symbol that can follow it and that skip's scanner.
// Invariants: `m_pLink` (the called head) never changes; a call answers
// `GetInterpretable` true whatever its flag says.
// Ownership: the call owns its parameter-expression pieces and its machine;
// neither the called head nor the scanners.
#pragma once

#include <string>
#include <vector>

#include "grammar/compactname.h"
#include "grammar/production.h"

class CCallFrame;
class CMemberFunctionImpl;

class CProduction_NT : public CProduction {
public:
    // `head` is the called production's head (also taken as the owning head
    // until the rule parser sets the containing one); `name` its name.
    CProduction_NT(int32_t position, CProduction_LINK* head, const std::string& name);

    ~CProduction_NT() override;
    std::string GetGenName() const override;
    void SetGenName(const std::string& name) override;
    const char* GetGenNamePtr() const override;
    void SetSkipScanner(CNodeSkipScanner* scanner) override;
    CNodeSkipScanner* GetSkipScanner() const override;
    // No argument and no parameter: the call's parameter scope would stay empty.
    bool BindsNothing() const { return m_bBindsNothing; }
    // Clears the words and the skip scanner, then the rest of the chain;
    // never the called head.
    void ResetToDefault() override;
    bool IsEmptyAlternative() const override;
    void SetIsEmptyAlternative(bool value) override;
    // The called production's flag.
    bool GetIsReachable() const override;
    void SetIsReachable(bool reachable) override;
    bool GetGetNext() const override;
    void Reset(bool resetSymbol) override;
    // The machine's top local scope is dropped; the new top, or null.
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
    // Parses the called production's declarations and this call's
    // expressions into the call's machine once; false with the diagnostics
    // in the list (the flag is not used).
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    CBSet* GetNextSet() override;
    // The call stands for the called production: nullable when it is, its
    // FIRST set, its leading skip and any-token nodes.
    bool CompNullableNode(bool& changed) override;
    // Where the question whether this call is nullable in a second loop
    // goes on: down the leading calls to the first node that is neither a
    // call nor a head, which answers by its own form; null where a call or
    // head on the way answers, with that answer in `answer`.
    CProduction* SecondLoopDescent(bool& answer);
    bool IsDoWhileBegin() override;
    bool CompNullableGraph(bool& changed) override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    // Records what can follow the call in the called head (FOLLOW set, and
    // the calling rule when the call can end it); once per visited set.
    void CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited) override;
    // The call's own part of that walk (followwalk.h): the tokens that can
    // come after it go into its FOLLOW set and the called head's, and the
    // rule `head` into the head's calling rules when the call can end it.
    void TakeFollowingTokens(CProduction_LINK* head);
    KIV_DECLARE_PRODUCTION_SKIP_ANY()
    // The first part of the call's `LeadingSkip`: the descent down the chain
    // of leading calls from this call, in one loop. `calls` gets the calls
    // passed whose answers are still to make (this one first); the answer is
    // that of `bottom`, the node below them (null: none), unless a kept
    // answer ended the descent: then true, with that answer in `skip`.
    bool LeadingSkipDescent(std::vector<CProduction*>& calls, CProduction*& bottom,
                            CProduction_SKIP*& skip);
    void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk) override;
    // The called production's skip symbol; a leftmost descent that comes
    // back to a node it passed is refused ("can't derive to terminals").
    int32_t GetSkipSym() override;
    int32_t GetNextSkipSym() const override;
    bool GetInterpretable() const override;
    // The own scanner and the following siblings; never the called head.
    void SetInclusionScanner() override;
    // Checks the arguments against the called production's declarations and
    // what the call hands to a waiting action, then the rest of the chain; an
    // interpreter error of that hand-over is thrown on at the call's position.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    CProduction_LINK* GetLink() const { return m_pLink; }
    void NextSetUnite(const CBSet& set);
    void SetNextSkipSym(int32_t symbol);

protected:
    // Words first, then the set, then the narrow fields: no gaps between them.
    CMemberFunctionImpl* m_pParamExprCode = nullptr;  // owned; made with the parameter text
    CProduction_LINK* m_pLink;                        // borrowed; the called head
    CNodeSkipScanner* m_pSkipScanner = nullptr;       // borrowed; scanner of `m_nNextSkipSym`
    CCompactName m_sGenName;                          // callee, running number and rule name
    CBSet m_NextSet;                                  // tokens that can follow the call
    int32_t m_nNextSkipSym = -1;                      // skip node right after the call; -1: none
    bool m_bIsEmptyAlternative = false;  // first node of an alternative that can be empty
    // The type check found no argument and no parameter: the call's
    // parameter scope would stay empty.
    bool m_bBindsNothing = false;

private:
    friend class CTableRun;  // runs the call's step

    // The scope the called production runs in: the class scope where the
    // call binds nothing and the callee declares nothing, else a new
    // parameter scope on `frame`.
    itp::CScopeBase* CalleeScope(CCallFrame& frame, itp::CScopeBase* scope);
};
