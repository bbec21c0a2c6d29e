// Internal to grammar/: defines a node class's six `Accept` operations.
//
// Each hands the node, as a pointer to its own class, to the visitor's
// `Visit` with the extra arguments unchanged and answers the visit's result;
// it does nothing else. Used once per node class in that class's .cpp, after
// including the class's header and grammar/productionsvisitor.h.
#pragma once

#include "foundation/trace.h"
#include "grammar/productionsvisitor.h"

#define KIV_DEFINE_PRODUCTION_ACCEPT(Class)                                            \
    void Class::Accept(CProductionVisitor& visitor)                                    \
    {                                                                                  \
        Traced(#Class "::Accept(CProductionVisitor&)", trace::kMethod,                 \
               [&] { visitor.Visit(this); });                                          \
    }                                                                                  \
    bool Class::Accept(CProdVisitorWithReturn& visitor)                                \
    {                                                                                  \
        return Traced(#Class "::Accept(CProdVisitorWithReturn&)", trace::kMethod,      \
                      [&] { return visitor.Visit(this); });                            \
    }                                                                                  \
    bool Class::Accept(CProductionVisitorProdPtr& visitor, CProduction* node)          \
    {                                                                                  \
        return Traced(#Class "::Accept(CProductionVisitorProdPtr&)", trace::kMethod,   \
                      [&] { return visitor.Visit(this, node); });                      \
    }                                                                                  \
    bool Class::Accept(CProductionVisitorSet& visitor, CBSet& set, int32_t& symbol,    \
                       CProduction_LINK* head)                                         \
    {                                                                                  \
        return Traced(#Class "::Accept(CProductionVisitorSet&)", trace::kMethod,       \
                      [&] { return visitor.Visit(this, set, symbol, head); });         \
    }                                                                                  \
    bool Class::Accept(CProductionVisitorLinkParam& visitor, CProduction_LINK* head)   \
    {                                                                                  \
        return Traced(#Class "::Accept(CProductionVisitorLinkParam&)", trace::kMethod, \
                      [&] { return visitor.Visit(this, head); });                      \
    }                                                                                  \
    void Class::Accept(CProductionVisitorScope& visitor, itp::CScopeBase* scope)       \
    {                                                                                  \
        Traced(#Class "::Accept(CProductionVisitorScope&)", trace::kMethod,            \
               [&] { visitor.Visit(this, scope); });                                   \
    }
