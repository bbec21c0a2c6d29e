// `CProduction_COUNT`: the counted repetition, at least n and at most m
// passes of a body (m = all bits set: no upper bound; both unsigned).
//
// With n = 0 it behaves for the analysis like an optional repetition (always
// node-nullable, its readiness untouched by the loop count); with n > 0 like
// a repetition.
// Invariants: n and m never change; every reset sets the loop count to zero.
#pragma once

#include "grammar/production_rep.h"

class CProduction_COUNT : public CProduction_REP {
public:
    // The value of m that stands for no upper bound.
    static constexpr uint32_t kNoMaximum = 0xFFFFFFFFu;

    CProduction_COUNT(CProduction* body, int32_t position, CProduction_LINK* head,
                      uint32_t minCount, uint32_t maxCount, ENodeKind type);

    ~CProduction_COUNT() override;
    void ResetToDefault() override;
    void Reset(bool resetSymbol) override;
    void ResetForStart() override;
    // With a least count of 0 the optional repetition's nullability, else the repetition's.
    bool CompNullableNode(bool& changed) override;
    bool IsNullableNode() const override;
    bool CompNullableGraph(bool& changed) override;
    bool IsNullableGraph() const override;
    bool CompNullableNextGraph(bool& changed) override;
    bool IsNullableNextGraph() override;
    bool GetIsReady(uint16_t mask) const override;
    void SetIsReady(uint16_t mask) override;
    void ResetIsReady(uint16_t mask) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    uint32_t GetMinLoopCount() const { return m_nMinLoopCount; }
    uint32_t GetMaxLoopCount() const { return m_nMaxLoopCount; }

private:
    uint32_t m_nMinLoopCount;  // n, the least number of passes
    uint32_t m_nMaxLoopCount;  // m, the most; `kNoMaximum` for none
};
