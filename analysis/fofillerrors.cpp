/*
 * Turns a rule's absence from the derivable set into an error. Apply it once the set is final,
 * because a rule that joins later would already have been reported.
 */
#include "analysis/fofillerrors.h"

#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/production.h"

namespace {
constexpr int kMsgNoTerminals = 31;  // "can't derive to terminals"
}  // namespace

// The set is kept by pointer and read at each call, so it must outlive this object.
CFOFillErrors::CFOFillErrors(CMVErrorData* errors, const std::set<CProduction*>* derivable)
    : m_pErrorData(errors), m_pDerivable(derivable)
{}

void CFOFillErrors::operator()(CProduction* rule) const
{
    Traced("CFOFillErrors::operator()", trace::kMethod, [&] {
        if (m_pDerivable->count(rule) != 0) return;
        const int32_t position = rule->GetSourcePosition();
        m_pErrorData->AddError(GetResString<CMverrortexts>(kMsgNoTerminals), rule->GetName(),
                               position, position, kDefaultDgnField, kDgnPageGrammar,
                               kDgnLevelError, kMsgNoTerminals, EHlpCtxKind::Parse);
    });
}
