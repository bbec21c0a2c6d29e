/*
 * Runs productions called from script as nested parses, on a stack of parse states kept with the
 * run. A caller makes a state with either form of `NewParseState`, runs `Eval` on it and ends with
 * `DelParseState`; meanwhile the state it was built on waits in the suspended list. The states are
 * held as raw pointers but owned, and are taken down newest first. Look-ahead mark and depth are
 * compared before a nested state is made, so that endless nesting is reported through
 * `CProduction::GenError`.
 */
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

// Whether `state` may not start a further nested call: its mark says how
// deep calls may nest.
bool Exhausted(CMVParseState<char>& state)
{
    // Equal values still allow a call: with mark 3, depth 3 passes and depth 4 is exhausted.
    return state.GetLookAheadMark() < state.GetLookAheadDepth();
}

// Makes `made` the current state of `calls`; the state current before (if
// any) is suspended. Nothing changes when `made` is null.
void Install(SCallStates& calls, std::unique_ptr<CMVParseState<char>> made)
{
    // The push comes before the release: if it throws, `made` still owns the new state and the
    // current one is unchanged.
    if (calls.current) calls.suspended.push_back(calls.current);
    calls.current = made.release();
}

// The state current in `calls`, or null without calls.
CMVParseState<char>* CurrentOf(const SCallStates* calls)
{
    return calls == nullptr ? nullptr : calls->current;
}

}  // namespace

CExprProdImpl::CExprProdImpl(CProduction_LINK* production, CMVParseState<char>* baseState)
    : m_pProduction(production), m_pBaseState(baseState)
{
    Traced("CExprProdImpl::CExprProdImpl", trace::kMethod, [&] {
        if (!m_pBaseState) return;
        std::shared_ptr<SCallStates>& calls = m_pBaseState->Run().calls;
        // The first object made on a run creates the call states; later ones find them here and
        // share them.
        if (!calls) calls = std::make_shared<SCallStates>();
        m_calls = calls;
    });
}

CExprProdImpl::~CExprProdImpl()
{
    TraceEnter("CExprProdImpl::~CExprProdImpl", "", trace::kMethod);
    SCallStates* calls = Calls();
    if (calls == nullptr) return;
    // With A and B suspended and C current, this deletes C, B, then A, so each state goes while
    // the one it was built on still exists. The suspended list is empty whenever nothing is
    // current, so the loop leaves none behind.
    while (calls->current) {
        delete calls->current;
        calls->current = nullptr;
        if (!calls->suspended.empty()) {
            calls->current = calls->suspended.back();
            calls->suspended.pop_back();
        }
    }
}

bool CExprProdImpl::IsStackExhausted()
{
    return Traced("CExprProdImpl::IsStackExhausted", trace::kQuery, [&] {
        CMVParseState<char>* current = CurrentOf(Calls());
        return current != nullptr && Exhausted(*current);
    });
}

void CExprProdImpl::ThrowNoAheadProgress(itp::CScopeBase* scope, bool lookAhead)
{
    Traced("CExprProdImpl::ThrowNoAheadProgress", trace::kMethod, [&] {
        CMVParseState<char>* current = CurrentOf(Calls());
        if (!current) return;
        CProduction::GenError(*current, scope,
                              lookAhead ? kMsgStandstillInLookAhead : kMsgSubParserRegress, "", "");
    });
}

itp::CVariable CExprProdImpl::Eval(itp::CScopeBase* scope, bool lookAhead)
{
    return Traced("CExprProdImpl::Eval", trace::kMethod, [&] {
        CMVParseState<char>* current = CurrentOf(Calls());
        // Without a state from `NewParseState` the production is not run and the answer is a
        // default variable, not an error.
        if (!m_pProduction || !current) return itp::CVariable();
        return m_pProduction->Start(*current, scope, !lookAhead, true);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::NewParseState(itp::CScopeBase* scope)
{
    return Traced("CExprProdImpl::NewParseState", trace::kMethod, [&] {
        CMVParseState<char>* parent = Parent();
        // `Parent` must be called first: without a base state it throws, and so the null `Calls()`
        // is never dereferenced.
        SCallStates& calls = *Calls();
        // A look-ahead that begins where its parent began, and may nest no
        // deeper, would do what the parent does: it makes no progress.
        if (calls.current && parent->Begin() == parent->LastEnd() && Exhausted(*parent))
            CProduction::GenError(*parent, scope, kMsgStandstillInLookAhead, "", "");
        // The new state is complete before `Install` touches the stack, so a constructor that
        // throws leaves the parent current.
        Install(calls, std::make_unique<CMVLAParseState<char>>(*parent));
        return static_cast<morva::CMV_ParseStateAbs<char>*>(calls.current);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::NewParseState(const char* begin, const char* end,
                                                             itp::CScopeBase* scope)
{
    return Traced("CExprProdImpl::NewParseState", trace::kMethod, [&] {
        CMVParseState<char>* parent = Parent();
        SCallStates& calls = *Calls();
        // Only depth is tested, not position as for a look-ahead, because the text comes from the
        // caller and not from the parent's input. The outermost call, with nothing current, is not
        // tested.
        if (calls.current && Exhausted(*parent))
            CProduction::GenError(*parent, scope, kMsgSubParserRegress, "", "");
        Install(calls, std::make_unique<CMVSubParseState<char>>(*parent, begin, end));
        return static_cast<morva::CMV_ParseStateAbs<char>*>(calls.current);
    });
}

morva::CMV_ParseStateAbs<char>* CExprProdImpl::GetParseState()
{
    return Traced("CExprProdImpl::GetParseState", trace::kAccessor,
                  [&] { return static_cast<morva::CMV_ParseStateAbs<char>*>(CurrentOf(Calls())); });
}

void CExprProdImpl::DelParseState()
{
    Traced("CExprProdImpl::DelParseState", trace::kMethod, [&] {
        SCallStates* calls = Calls();
        if (calls == nullptr || !calls->current) return;
        // Holds the state until the block ends, so its destructor runs when the suspended state is
        // already current again. With A suspended and B current, A is put back first and then B is
        // deleted.
        std::unique_ptr<CMVParseState<char>> gone(calls->current);
        calls->current = nullptr;
        if (!calls->suspended.empty()) {
            calls->current = calls->suspended.back();
            calls->suspended.pop_back();
        }
    });
}

SCallStates* CExprProdImpl::Calls() const { return m_calls.get(); }

CMVParseState<char>* CExprProdImpl::Parent() const
{
    CMVParseState<char>* current = CurrentOf(Calls());
    // The base state serves only the outermost call; a nested one builds on the current state,
    // which may belong to another production of the run.
    CMVParseState<char>* parent = current ? current : m_pBaseState;
    if (!parent) throw CWhatErrorInternal("no parse state to call a production on");
    return parent;
}
