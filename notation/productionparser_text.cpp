// The rule text of a production parsed into its graph, and the parser's
// faults turned into diagnostics of the production.
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "interpreter/internexterntext.h"
#include "notation/productionparser.h"
#include "project/projectfault.h"
#include "runtime/pstateplugin.h"

namespace {
constexpr int32_t kTextField = 2;          // the element text that holds the rule
constexpr uint8_t kPageFailure = 25;       // an engine failure, not the user's text
constexpr int32_t kTokenMessageHelp = 84;  // help of the token error's own text
}  // namespace

namespace morva {

bool CProductionParser::ParseText(CProduction_LINK* head, const char*& begin, const char* end,
                                  const std::string& rulename, bool lookAhead, uint8_t page,
                                  CMVErrorData& errors)
{
    return Traced("CProductionParser::ParseText", trace::kMethod, [&] {
        SetProduction(head);
        SetIsLookAhead(lookAhead);
        CMV_ParseStatePlugin<char> plugin;
        plugin.UseExcept(true);
        bool parsed = false;
        try {
            Parse(begin, end, &plugin);
            parsed = true;
        } catch (...) {
            // A diagnostic, a parse error, a token error and an engine error
            // become diagnostics of the production; every other root passes on.
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            if (fault.root == EFaultRoot::Diagnostic) {
                CMVError diagnostic = *fault.diagnostic;
                diagnostic.SetRulename(rulename);
                diagnostic.SetField(kTextField);
                diagnostic.SetPage(page);
                errors.AddError(diagnostic);
            } else if (fault.root == EFaultRoot::ParseError) {
                errors.AddError(fault.text, rulename, fault.end, fault.end, kTextField, page,
                                kDgnLevelError, fault.code, EHlpCtxKind::Parse);
            } else if (fault.root == EFaultRoot::TokenError) {
                errors.AddError(fault.detail, rulename, 0, 0, kTextField, page, kDgnLevelError,
                                kTokenMessageHelp, EHlpCtxKind::Token);
                errors.AddError(fault.text, fault.rulename, fault.start, fault.start, kTextField,
                                fault.page, kDgnLevelError, fault.code, EHlpCtxKind::Token);
            } else if (IsEngineFault(fault.root)) {
                errors.AddError(fault.text, rulename, kPageFailure, kDgnLevelError, 0,
                                EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        ReportPluginMessages(plugin, rulename, page, errors);
        return parsed;
    });
}

}  // namespace morva
