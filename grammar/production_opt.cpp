/*
 * Builds the option on the optional repetition's constructor with the kind `OPT`; the body, the
 * block scopes and the reset helper are all the base's.
 */
#include "grammar/production_opt.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_OPT::CProduction_OPT(CProduction* body, int32_t position, CProduction_LINK* head)
    : CProduction_OREP(body, position, head, ENodeKind::OPT)
{
    Traced("CProduction_OPT::CProduction_OPT", trace::kStep, [] {});
}

CProduction_OPT::~CProduction_OPT()
{
    Traced("CProduction_OPT::~CProduction_OPT", trace::kStep, [] {});
}

void CProduction_OPT::ResetToDefault()
{
    // Ends nullable, like the base's reset, since both pass the same two words.
    Traced("CProduction_OPT::ResetToDefault", trace::kStep,
           [&] { ResetWordsBodyAndRest(nullable::kNode, ready::kNodeNullable); });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_OPT)
