// The reference run of a production's head: the start of a parse, or the
// called production's level, events and rule, its rule one C++ frame deeper.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "grammar/productionentry.h"
#include "grammar/steprun.h"

CRunValue CProduction_LINK::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                    CProduction*&)
{
    return Traced("CProduction_LINK::Step", trace::kStep, [&]() -> CRunValue {
        if (m_bIsStartRule) return RunStart(state, scope, execute);
        state.SetProductionName(NameText());
        const bool events = !state.IsSubCall();
        steprun::CProductionLevel level(state);
        if (!level.Entered()) return CRunValue();
        if (!m_pFirstChild) throw CWhatErrorInternal("production without rule: " + GetName());
        if (events) steprun::EnterEvents(state, scope, *this);
        steprun::Notify(state, this, CStepObserver::kBegin);
        CRunValue result = steprun::Run(*m_pFirstChild, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kEnd);
        if (events) steprun::ExitEvents(state, scope);
        return result;
    });
}
