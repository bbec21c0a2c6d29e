// Internal to grammar/ and the analysis passes: answers of questions asked
// along chains, kept for the length of one pass.
//
// Some questions (the any-token node that can come first from a node, a
// BREAK or EXIT met before any token) are asked from every node of a chain
// about the rest of it, which would cost a long chain quadratic time. While
// a pass object lives, the answers found are kept per node and taken instead
// of walking the chain again. The graph must not change while a pass lives
// (nullability final, links fixed). The first pass object begins the pass;
// the pass, and every answer kept, ends with it. One pass per thread: the
// walks that ask (`LeadingAny`, `HasDirectBreak` of every kind) would all
// have to pass it on, a pass lives within one analysis on the thread that
// compiles, and no analysis runs another application's code.
#pragma once

#include <cstdint>

class CProduction;
class CProduction_ANY;

class [[nodiscard]] CChainAnswersPass {
public:
    CChainAnswersPass();
    ~CChainAnswersPass();
    CChainAnswersPass(const CChainAnswersPass&) = delete;
    CChainAnswersPass& operator=(const CChainAnswersPass&) = delete;

private:
    bool m_bBegan;  // this object began the pass
};

// The kept answer of `node->LeadingAny(withinRule)` into `any`; false when
// none is kept (or no pass lives).
bool FindLeadingAny(const CProduction* node, bool withinRule, CProduction_ANY*& any);
// Keeps an answer while a pass lives; nothing otherwise.
void KeepLeadingAny(const CProduction* node, bool withinRule, CProduction_ANY* any);
// The same for `node->HasDirectBreak(breakSym, depth)`.
bool FindDirectBreak(const CProduction* node, int32_t breakSym, int32_t depth, bool& answer);
void KeepDirectBreak(const CProduction* node, int32_t breakSym, int32_t depth, bool answer);
