/*
 * Fixes the node's kind as ANY when it is built; position, head and name go unchanged to the skip
 * node, and the destructor frees nothing itself.
 */
#include "grammar/production_any.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_ANY::CProduction_ANY(int32_t position, CProduction_LINK* head, const std::string& name)
    : CProduction_SKIP(position, head, name, ENodeKind::ANY)
{
    Traced("CProduction_ANY::CProduction_ANY", trace::kStep, [] {});
}

CProduction_ANY::~CProduction_ANY()
{
    Traced("CProduction_ANY::~CProduction_ANY", trace::kStep, [] {});
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_ANY)
