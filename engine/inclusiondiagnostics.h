// The two inclusion diagnostics that the option check, the compile driver
// and the scanner systems all record, each the same way wherever it arises.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enginetexts.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/resstringfactory.h"

namespace engine_diagnostics {

inline constexpr uint8_t kProductionPage = 5;  // faults of productions and their options

// Inclusions and the look-ahead token buffer exclude each other.
inline void AddInclusionsWithLaBuffer(CMVErrorData& errors)
{
    constexpr int32_t kId = 126;  // notation message
    errors.AddError(GetResString<CMverrortexts>(kId), "", kProductionPage, kDgnLevelError, kId,
                    EHlpCtxKind::Parse);
}

// The production `name` gives no inclusion node: it is used by another one.
inline void AddNoInclusionNode(CMVErrorData& errors, const std::string& name)
{
    constexpr int32_t kId = 40;  // engine message
    errors.AddError(GetStringWithParams(GetResString<CEnginetexts>(kId), name), "", kProductionPage,
                    kDgnLevelError, kId, EHlpCtxKind::Engine);
}

}  // namespace engine_diagnostics
