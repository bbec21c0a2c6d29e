#include "grammar/exprprodimpl.h"

#include <memory>
#include <vector>

#include "grammar/parsestate.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"

namespace {

// Messages of the grammar table reported here.
constexpr int kMsgStandstillInLookAhead = 43;
constexpr int kMsgSubParserRegress = 121;

// The states of the calls in progress, shared by every production.
struct SCallStates {
    CMVParseState<char>* current = nullptr;       // owned; the state a call runs on
    std::vector<CMVParseState<char>*> suspended;  // owned; the innermost last
};

// The calls of the run on this thread: a run never runs another
// application's code, and every call gives its state back when it ends
// (also by an exception), so the stack is empty between runs. Made with the
// thread so that it outlives every production the thread runs. At thread
// exit it deletes nothing: a state left over then may point into a parent
// already gone, and the process's memory goes anyway.
thread_local SCallStates g_states;

// Whether `state` may not start a further nested call: its mark says how
// deep calls may nest.
bool Exhausted(CMVParseState<char>& state)
{
    return state.GetLookAheadMark() < state.GetLookAheadDepth();
}

// Makes `made` the current state; the state current before (if any) is
// suspended. Nothing changes when `made` is null.
void Install(std::unique_ptr<CMVParseState<char>> made)
{
    if (g_states.current) g_states.suspended.push_back(g_states.current);
    g_states.current = made.release();
}

}  // namespace

CExprProdImpl::CExprProdImpl(CProduction_LINK* production, CMVParseState<char>* baseState)
    : m_pProduction(production), m_pBaseState(baseState)
{
    Traced("CExprProdImpl::CExprProdImpl", trace::kMethod, [] {});
}

CExprProdImpl::~CExprProdImpl()
{
    TraceEnter("CExprProdImpl::~CExprProdImpl", "", trace::kMethod);
    while (g_states.current) {
        delete g_states.current;
        g_states.current = nullptr;
        if (!g_states.suspended.empty()) {
            g_states.current = g_states.suspended.back();
            g_states.suspended.pop_back();
        }
    }
}

bool CExprProdImpl::IsStackExhausted()
{
    return Traced("CExprProdImpl::IsStackExhausted", trace::kQuery,
                  [] { return g_states.current != nullptr && Exhausted(*g_states.current); });
}

void CExprProdImpl::ThrowNoAheadProgress(itp::CScopeBase* scope, bool lookAhead)
{
    Traced("CExprProdImpl::ThrowNoAheadProgress", trace::kMethod, [&] {
        if (!g_states.current) return;
        CProduction::GenError(*g_states.current, scope,
                              lookAhead ? kMsgStandstillInLookAhead : kMsgSubParserRegress, "", "");
    });
}

itp::CVariable CExprProdImpl::Eval(itp::CScopeBase* scope, bool lookAhead)
{
    return Traced("CExprProdImpl::Eval", trace::kMethod, [&] {
        if (!m_pProduction || !g_states.current) return itp::CVariable();
        return m_pProduction->Start(*g_states.current, scope, !lookAhead, true);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::NewParseState(itp::CScopeBase* scope)
{
    return Traced("CExprProdImpl::NewParseState", trace::kMethod, [&] {
        CMVParseState<char>* parent = Parent();
        // A look-ahead that begins where its parent began, and may nest no
        // deeper, would do what the parent does: it makes no progress.
        if (g_states.current && parent->Begin() == parent->LastEnd() && Exhausted(*parent))
            CProduction::GenError(*parent, scope, kMsgStandstillInLookAhead, "", "");
        Install(std::make_unique<CMVLAParseState<char>>(*parent));
        return static_cast<morva::CMV_ParseStateAbs<char>*>(g_states.current);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::NewParseState(const char* begin, const char* end,
                                                             itp::CScopeBase* scope)
{
    return Traced("CExprProdImpl::NewParseState", trace::kMethod, [&] {
        CMVParseState<char>* parent = Parent();
        if (g_states.current && Exhausted(*parent))
            CProduction::GenError(*parent, scope, kMsgSubParserRegress, "", "");
        Install(std::make_unique<CMVSubParseState<char>>(*parent, begin, end));
        return static_cast<morva::CMV_ParseStateAbs<char>*>(g_states.current);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::GetParseState()
{
    return Traced("CExprProdImpl::GetParseState", trace::kAccessor,
                  [] { return static_cast<morva::CMV_ParseStateAbs<char>*>(g_states.current); });
}

void CExprProdImpl::DelParseState()
{
    Traced("CExprProdImpl::DelParseState", trace::kMethod, [] {
        if (!g_states.current) return;
        std::unique_ptr<CMVParseState<char>> gone(g_states.current);
        g_states.current = nullptr;
        if (!g_states.suspended.empty()) {
            g_states.current = g_states.suspended.back();
            g_states.suspended.pop_back();
        }
    });
}

CMVParseState<char>* CExprProdImpl::Parent() const
{
    CMVParseState<char>* parent = g_states.current ? g_states.current : m_pBaseState;
    if (!parent) throw CWhatErrorInternal("no parse state to call a production on");
    return parent;
}
