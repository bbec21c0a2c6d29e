// The bodies of a compilation without actions share the scope around them
// (sharedscopes.h).
#include "grammar/sharedscopes.h"

#include <unordered_set>

#include "grammar/childchains.h"
#include "grammar/production.h"
#include "grammar/production_link.h"
#include "grammar/production_t.h"
#include "grammar/steprun.h"

namespace {

// Whether a node of the chain runs code that may declare in the chain's scope.
bool RunsOwnCode(CProduction& body)
{
    for (CProduction* node : CProductionChain(&body)) {
        if (node->GetType() == ENodeKind::T &&
            !static_cast<const CProduction_T*>(node)->GetActionText().empty())
            return true;
    }
    return false;
}

class CScopeSharing {
public:
    // A rule body keeps its mark: a call decides by it where the called
    // production runs, which is no block scope.
    void RuleBody(CProduction* first)
    {
        if (!first || !m_seen.insert(first).second) return;
        for (CProduction* node : CProductionChain(first)) Bodies(*node);
    }

private:
    void Chain(CProduction* first)
    {
        if (!first || !m_seen.insert(first).second) return;
        CStepAccess::SetNeedsOwnScope(*first, RunsOwnCode(*first));
        for (CProduction* node : CProductionChain(first)) Bodies(*node);
    }

    void Bodies(CProduction& node)
    {
        ForEachChildChain(&node, [this](CProduction* first) { Chain(first); });
    }

    std::unordered_set<const CProduction*> m_seen;
};

}  // namespace

void ShareBodyScopesWithoutActions(const std::vector<CProduction_LINK*>& heads)
{
    CScopeSharing sharing;
    for (CProduction_LINK* head : heads)
        if (head) sharing.RuleBody(head->GetFirstChild());
}
