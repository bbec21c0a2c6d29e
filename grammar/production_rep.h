// `CProduction_REP`: the repetition, one or more passes of a body; the base
// of the counted repetition and of the WHILE loop.
//
// Besides the optional repetition's data it counts the passes its one-step
// form has begun since the loop was entered. While that count is above zero
// the node answers every readiness question with true and ignores attempts
// to mark results ready (a query from inside its own body must not settle
// the loop).
// Invariants: the count never goes below zero (a decrement at zero is an
// internal error); resets set it to zero.
#pragma once

#include "grammar/production_orep.h"

class CProduction_REP : public CProduction_OREP {
public:
    CProduction_REP(CProduction* body, int32_t position, CProduction_LINK* head, ENodeKind type);

    ~CProduction_REP() override;
    // Every word cleared; then the body and the rest of the chain.
    void ResetToDefault() override;
    void Reset(bool resetSymbol) override;
    void ResetForStart() override;
    // The optional repetition's forms with the loop count raised around the
    // body: seen from inside its body the loop counts as nullable and final.
    bool CompNullableNode(bool& changed) override;
    // True while the loop count is raised.
    bool IsNullableNode() const override;
    bool IsDoWhileBegin() override;
    bool CompNullableGraph(bool& changed) override;
    bool IsNullableGraph() const override;
    // With the loop count raised: whether what follows the loop can be empty.
    bool IsNullableNextGraph() override;
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    void CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited) override;
    // Computed anew on every call: its ready bit is set while the count is raised.
    bool CompInnerFirstSet(CBSet& set) override;
    KIV_DECLARE_PRODUCTION_SKIP_ANY()
    void SetLoopCount(uint32_t count) override;
    uint32_t GetLoopCount() const override;
    void IncrLoopCount() override;
    void DecrLoopCount() override;
    bool GetIsReady(uint16_t mask) const override;
    void SetIsReady(uint16_t mask) override;
    void ResetIsReady(uint16_t mask) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

protected:
    uint32_t m_nLoopCount = 0;  // passes begun by the one-step form since the loop was entered
};
