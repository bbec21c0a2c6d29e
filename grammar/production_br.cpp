#include "grammar/production_br.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

namespace {
// A jump's ready word after `ResetToDefault`: nullability final (and false),
// inner FIRST final, FIRST not continued through the follow node.
constexpr uint32_t kJumpReady = ready::kAllNullable | ready::kInnerFirst | ready::kSkipFirst;
}  // namespace

CProduction_BR::CProduction_BR(int32_t position, CProduction_LINK* head, const std::string& name,
                               bool exit, bool ok)
    : CProduction(position, head, name, prodtype::kBR), m_bExit(exit), m_bOk(ok)
{
    Traced("CProduction_BR::CProduction_BR", trace::kStep, [] {});
}

CProduction_BR::~CProduction_BR()
{
    Traced("CProduction_BR::~CProduction_BR", trace::kStep, [] {});
}

void CProduction_BR::ResetToDefault()
{
    Traced("CProduction_BR::ResetToDefault", trace::kStep, [&] {
        SetWords(0, kJumpReady, 0);
        if (m_bExit) SetIsReady(ready::kNextSet);
        ForRestOfChain([](CProduction& node) { node.ResetToDefault(); });
    });
}

void CProduction_BR::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_BR::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        if (mask == ready::kAll) ResetToDefault();
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_BR)

void CProduction_BR::SetOk()
{
    Traced("CProduction_BR::SetOk", trace::kAccessor, [&] { m_bOk = true; });
}

void CProduction_BR::SetLoop(CProduction_OREP* loop)
{
    Traced("CProduction_BR::SetLoop", trace::kAccessor, [&] { m_pLoop = loop; });
}
