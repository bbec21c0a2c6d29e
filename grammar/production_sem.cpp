#include "grammar/production_sem.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_SEM::CProduction_SEM(int32_t position, CProduction_LINK* head,
                                 const std::string& action)
    : CProduction(position, head, prodtype::kSEM)
{
    Traced("CProduction_SEM::CProduction_SEM", trace::kStep, [&] { SetText(action); });
}

CProduction_SEM::~CProduction_SEM()
{
    // The action's code pieces are made (and released) with its script code;
    // until then they stay null.
    Traced("CProduction_SEM::~CProduction_SEM", trace::kStep, [] {});
}

void CProduction_SEM::ResetToDefault()
{
    Traced("CProduction_SEM::ResetToDefault", trace::kStep, [&] {
        SetWords(nullable::kNode, ready::kNodeNullable, 0);
        ForRestOfChain([](CProduction& node) { node.ResetToDefault(); });
    });
}

void CProduction_SEM::Reset(bool resetSymbol)
{
    Traced("CProduction_SEM::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        ResetToDefault();
    });
}

void CProduction_SEM::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_SEM::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        if (mask == ready::kAll) ResetToDefault();
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_SEM)
