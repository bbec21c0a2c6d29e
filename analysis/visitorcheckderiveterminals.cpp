/*
 * Works out whether a rule's body can derive terminals, given the rules already known to, and
 * reports a BREAK or EXIT node that has a node after it. `operator()` sends the body through
 * `DerivesChain` to `Walk`, which asks plain nodes through `Accept` and the `Visit` overloads and
 * keeps nested structures as frames on its own stack. A call is answered from the driver's shared
 * set and never by walking the called rule, so recursive rules end, but a rule may need several
 * sweeps. `Insert` alone grows that set. `Track` must come before the sweeps whose waiting rules
 * are to be recorded.
 */
#include "analysis/visitorcheckderiveterminals.h"

#include <memory>
#include <vector>

#include "analysis/analysisnesting.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"

namespace {
constexpr int kMsgBreakFollowed = 29;  // "BREAK or EXIT may not be followed by another node"
}  // namespace

// The set and the flag are used without a null check and must outlive the visitor; the error list
// may be null, and then the BREAK report is left out.
CVisitorCheckDeriveTerminals::CVisitorCheckDeriveTerminals(RuleSet* derivable, CMVErrorData* errors,
                                                           bool* changed)
    : m_pChanged(changed), m_pDerivable(derivable), m_pErrorData(errors)
{}

CVisitorCheckDeriveTerminals::~CVisitorCheckDeriveTerminals() = default;

void CVisitorCheckDeriveTerminals::Track(Waiting* waiting, std::vector<CProduction*>* joined)
{
    m_pWaiting = waiting;
    m_pJoined = joined;
}

void CVisitorCheckDeriveTerminals::Insert(CProduction* rule)
{
    // `operator()` can insert the same rule twice, once for its ready flag and once for its body.
    // The second call stops here, so the rule is logged once and a sweep that adds nothing leaves
    // the flag alone.
    if (!m_pDerivable->insert(rule).second) return;
    *m_pChanged = true;
    if (m_pJoined != nullptr) m_pJoined->push_back(rule);
}

void CVisitorCheckDeriveTerminals::operator()(CProduction* rule)
{
    Traced("CVisitorCheckDeriveTerminals::operator()", trace::kMethod, [&] {
        if (m_pDerivable->count(rule) != 0) return;
        // Must be set before the walk: `Visit(CProduction_LINK*)` files this rule under each
        // called rule that does not derive yet.
        m_pRule = rule;
        // A rule whose FOLLOW closure is done was analysed before: it derives.
        if (rule->GetIsReady(ready::kNextSet)) Insert(rule);
        // Its body is still looked at once, for the BREAK report.
        CProduction* body = rule->GetFirstChild();
        // A rule without a body does not join here, although `DerivesChain` itself would answer
        // true for a null chain.
        if (body != nullptr && DerivesChain(body)) Insert(rule);
    });
}

bool CVisitorCheckDeriveTerminals::DerivesChain(CProduction* first) { return Walk(first, true); }

namespace {
// The kinds whose answer comes from chains nested in them.
bool DerivesFromInner(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::ALT:
    case ENodeKind::IF:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return true;
    default:
        return false;
    }
}

// One chain or structure the walk has entered and not finished.
struct SDeriveFrame {
    CProduction* node = nullptr;  // a chain: the node looked at now; a structure: the node
    bool chain = true;
    int step = 0;            // a structure's nested chains begun so far
    bool ifDerives = false;  // an IF: whether its IF branch derives
    CProduction_ALT::ProdAlts::const_iterator alternative{};  // alternatives: the one walked
    std::unique_ptr<CAnalysisNestingGuard> nesting;           // a structure's level
};

SDeriveFrame DeriveFrame(CProduction* node, bool chain)
{
    SDeriveFrame frame;
    frame.node = node;
    frame.chain = chain;
    return frame;
}
}  // namespace

// A frame that ends leaves its result in `answer` and raises `returning`, and the frame below
// picks both up on the next turn. For a chain of a terminal and an ALT whose first alternative
// fails and second derives, the ALT frame gets false, starts the second alternative, gets true and
// ends with true; the chain then moves past the ALT, finds no sibling and ends with true.
bool CVisitorCheckDeriveTerminals::Walk(CProduction* start, bool chain)
{
    // The chains and structures entered are kept on a stack of the heap,
    // so a rule's nesting costs no thread stack; the nesting guards bound it
    // as before.
    std::vector<SDeriveFrame> frames;
    frames.push_back(DeriveFrame(start, chain));
    bool answer = false;
    bool returning = false;  // the frame on top gets the answer of the one that ended
    // Pops the frame, which leaves `top` dangling and releases the frame's nesting guard; the
    // caller must go straight to the next turn of the loop.
    const auto end = [&](bool result) {
        answer = result;
        returning = true;
        frames.pop_back();
    };
    while (!frames.empty()) {
        SDeriveFrame& top = frames.back();
        if (top.chain) {
            if (returning) {
                returning = false;
                // One node that fails decides the chain, so the nodes after it are not visited.
                if (!answer) {
                    end(false);
                    continue;
                }
                top.node = top.node->GetNextSibling();
            }
            CProduction* node = top.node;
            if (node == nullptr) {
                end(true);
                continue;
            }
            // Caught before `Accept`, because the `Visit` of these kinds starts another `Walk` and
            // would use thread stack for each level.
            if (DerivesFromInner(node->GetType())) {
                // The push may move the frames, so `top` is not used after it. The chain keeps
                // pointing at the structure and steps to the sibling only when the answer is back.
                frames.push_back(DeriveFrame(node, false));
                continue;
            }
            if (!node->Accept(*this)) {
                end(false);
                continue;
            }
            if (node->GetType() == ENodeKind::BR) {
                end(true);
                continue;
            }
            top.node = node->GetNextSibling();
            continue;
        }
        CProduction* node = top.node;
        // Tells a structure resumed by a finished chain from one just entered; the flag is cleared
        // so that the next chain pushed starts afresh.
        const bool answered = returning;
        returning = false;
        switch (node->GetType()) {
        case ENodeKind::ALT: {
            const auto& alternatives = *static_cast<CProduction_ALT*>(node);
            if (top.step == 0) {
                Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_ALT*", trace::kStep, [] {});
                top.nesting = std::make_unique<CAnalysisNestingGuard>();
                top.alternative = alternatives.begin();
            } else if (answered) {
                // The first alternative that derives answers for the node.
                if (answer) {
                    end(true);
                    continue;
                }
                ++top.alternative;
            }
            // Reached when no alternative derives, and also when the ALT has none at all.
            if (top.alternative == alternatives.end()) {
                end(false);
                continue;
            }
            ++top.step;
            CProduction* first = top.alternative->second;
            frames.push_back(DeriveFrame(first, true));
            continue;
        }
        case ENodeKind::IF: {
            auto* branches = static_cast<CProduction_IF*>(node);
            // Both branches are walked, for the BREAK report in either.
            if (top.step == 0) {
                Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_IF*", trace::kStep, [] {});
                top.nesting = std::make_unique<CAnalysisNestingGuard>();
                top.step = 1;
                if (CProduction* branch = branches->GetIfBranch()) {
                    frames.push_back(DeriveFrame(branch, true));
                    continue;
                }
            } else if (top.step == 1) {
                top.ifDerives = answered && answer;
            }
            if (top.step == 1) {
                // Without an ELSE the IF can be passed over, so it derives even when its IF branch
                // does not.
                if (branches->GetElseBranch() == nullptr) {
                    end(true);
                    continue;
                }
                top.step = 2;
                frames.push_back(DeriveFrame(branches->GetElseBranch(), true));
                continue;
            }
            // Step 2 is reached again only when the ELSE chain has ended, so `answer` is the ELSE
            // result here. IF false and ELSE true give true.
            end(top.ifDerives || answer);
            continue;
        }
        default:
            // A loop body, when there is one, must derive.
            if (top.step == 1) {
                end(answer);
                continue;
            }
            if (node->GetFirstChild() == nullptr) {
                end(true);
                continue;
            }
            top.nesting = std::make_unique<CAnalysisNestingGuard>();
            top.step = 1;
            frames.push_back(DeriveFrame(node->GetFirstChild(), true));
            continue;
        }
    }
    return answer;
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_T*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_SEM*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_SKIP*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_ANY*) { return true; }
// The body of an option or optional repetition may be passed over.
bool CVisitorCheckDeriveTerminals::Visit(CProduction_OPT*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_OREP*) { return true; }

// Called rules are looked up and not entered. A failed lookup files the current rule as waiting,
// possibly more than once, as when two alternatives start with the same called rule.
bool CVisitorCheckDeriveTerminals::Visit(CProduction_LINK* node)
{
    const bool derives = m_pDerivable->count(node) != 0;
    if (!derives && m_pWaiting != nullptr && m_pRule != nullptr)
        (*m_pWaiting)[node].push_back(m_pRule);
    return derives;
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_NT* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_NT*", trace::kStep, [&] {
        // The first child stands for the called rule; without it the tree is broken, which is an
        // internal error and no diagnostic for the grammar.
        CProduction* called = node->GetFirstChild();
        if (called == nullptr) throw CWhatErrorInternal("child is null");
        return called->Accept(*this);
    });
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_INCL* node)
{
    // The cast picks the overload for calls; without it this method would call itself without end.
    return Visit(static_cast<CProduction_NT*>(node));
}

// Serves a caller that visits a structure directly. `Walk` handles these kinds itself and does not
// come back through here.
bool CVisitorCheckDeriveTerminals::Visit(CProduction_ALT* node) { return Walk(node, false); }

bool CVisitorCheckDeriveTerminals::Visit(CProduction_REP* node) { return Walk(node, false); }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_COUNT* node) { return Walk(node, false); }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_COND* node) { return Walk(node, false); }

bool CVisitorCheckDeriveTerminals::Visit(CProduction_IF* node) { return Walk(node, false); }

bool CVisitorCheckDeriveTerminals::Visit(CProduction_BR* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_BR*", trace::kStep, [&] {
        // The node derives in any case, and `Walk` ends the chain there, so the nodes after it
        // cannot make the rule fail.
        if (node->GetNextSibling() != nullptr && m_pErrorData != nullptr) {
            m_pErrorData->AddError(CMVError(GetParseErrorString(kMsgBreakFollowed, "", ""), "", 0,
                                            0, kDefaultDgnField, kDgnPageGrammar, kDgnLevelError,
                                            0));
        }
        return true;
    });
}
