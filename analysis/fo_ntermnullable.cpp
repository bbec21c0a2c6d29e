/*
 * Puts a warning in the diagnostic list for a rule head that can be empty. The call filters by
 * node kind, nullability, the rule's option and the body, in that order, and a rule that passes
 * them all reaches AddError.
 */
#include "analysis/fo_ntermnullable.h"

#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/production_link.h"

namespace {
constexpr int kMsgNullable = 77;  // "LL(1) Warning : %s is nullable"
constexpr uint8_t kCompileWidePage = 25;
constexpr uint32_t kOptionNullableWarning = 12;  // option bit "IsNullableWarning"
}  // namespace

CFO_NTermNullable::CFO_NTermNullable(CMVErrorData* errors) : m_pErrorData(errors) {}

bool CFO_NTermNullable::operator()(CProduction* rule) const
{
    return Traced("CFO_NTermNullable::operator()", trace::kMethod, [&] {
        // The kind test has to come before the static_cast, which checks nothing itself.
        if (rule == nullptr || rule->GetType() != ENodeKind::Link) return false;
        auto* head = static_cast<CProduction_LINK*>(rule);
        if (!head->IsNullableNextGraph()) return false;
        if (!head->TestTotalOption(kOptionNullableWarning, /*fallback=*/true)) return false;
        // Leading SEM nodes are stepped over: SEM, SEM ends at null and stays silent, while SEM
        // followed by another kind stops there and is reported.
        CProduction* node = head->GetFirstChild();
        while (node != nullptr && node->GetType() == ENodeKind::SEM) node = node->GetNextSibling();
        if (node == nullptr) return true;
        const int32_t position = head->GetSourcePosition();
        m_pErrorData->AddError(GetErrorTextWithParam(kMsgNullable, head->GetName().c_str()),
                               head->GetName(), position, position, kDefaultDgnField,
                               kCompileWidePage, kDgnLevelWarning, kMsgNullable,
                               EHlpCtxKind::Parse);
        return true;
    });
}
