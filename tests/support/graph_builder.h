// Test-only: builds production graphs in code and owns their nodes, standing
// in for the compile store that owns them in the engine.
//
// `Make<T>(...)` constructs any node kind with its constructor's arguments
// (an inclusion node registers in the builder's inclusion table, as in the
// store's) and keeps it until the builder dies; the shorthand makers cover the usual
// kinds. `Chain` links nodes into one sibling chain the way the rule parser
// does (`SetNextLast`). A node that a test hands to an operation deleting it
// (`DeleteChildren`) is first taken out of the builder with `Disown`.
// Not for engine code.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "grammar/inclusiontable.h"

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
#include "grammar/prodtypes.h"

class CGraphBuilder {
public:
    CGraphBuilder() = default;
    CGraphBuilder(const CGraphBuilder&) = delete;
    CGraphBuilder& operator=(const CGraphBuilder&) = delete;

    // Deletes in reverse order of making, so a node outlives none it points to.
    ~CGraphBuilder()
    {
        while (!m_nodes.empty()) m_nodes.pop_back();
    }

    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        std::unique_ptr<T> node;
        if constexpr (std::is_base_of_v<CProduction_INCL, T>)
            node = std::make_unique<T>(std::forward<Args>(args)..., m_inclusions);
        else
            node = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        m_nodes.push_back(std::move(node));
        return raw;
    }

    CProduction_LINK* Head(const std::string& name, const std::string& text = "")
    {
        return Make<CProduction_LINK>(name, text);
    }
    // A terminal of token `symbol` at `position` (its FIRST set holds the symbol).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then symbol, as a terminal reads
    CProduction_T* Terminal(const std::string& name, int32_t symbol, int32_t position = 0,
                            CProduction_LINK* head = nullptr)
    {
        auto* node = Make<CProduction_T>(position, head, name, ENodeKind::T);
        node->SetSym(symbol);
        return node;
    }
    // A call of `callee`, linked to it as the compile store links it.
    CProduction_NT* Call(CProduction_LINK* callee, int32_t position = 0)
    {
        auto* node = Make<CProduction_NT>(position, callee, callee->GetName());
        node->SetFirstChild(callee);
        return node;
    }
    CProduction_SEM* Action(const std::string& code, int32_t position = 0)
    {
        return Make<CProduction_SEM>(position, nullptr, code);
    }

    // Links the nodes into one chain, in order; answers the first.
    CProduction* Chain(std::initializer_list<CProduction*> nodes)
    {
        CProduction* first = *nodes.begin();
        for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) first->SetNextLast(*it);
        return first;
    }

    // Gives up ownership of `node`, which the caller deletes (or has deleted).
    void Disown(CProduction* node)
    {
        auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                                  [&](const auto& owned) { return owned.get() == node; });
        if (found != m_nodes.end()) {
            found->release();  // NOLINT(bugprone-unused-return-value): the caller deletes it
            m_nodes.erase(found);
        }
    }

    // The numbers of the inclusion nodes made here.
    CInclusionTable& Inclusions() { return m_inclusions; }

private:
    CInclusionTable m_inclusions;                       // outlives the nodes below
    std::vector<std::unique_ptr<CProduction>> m_nodes;  // in order of making
};
