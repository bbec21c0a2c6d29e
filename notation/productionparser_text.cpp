// The rule text of a production parsed into its graph, and the parser's
// faults turned into diagnostics of the production.
#include <memory>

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
        // A parse begun while another one uses the kept plug-in gets one of
        // its own, so that neither sees the other's messages.
        std::unique_ptr<Plugin> own;
        if (m_bTextPluginBusy) {
            own = std::make_unique<Plugin>();
        } else if (!m_textPlugin) {
            m_textPlugin = std::make_unique<Plugin>();
        }
        Plugin& plugin = own ? *own : *m_textPlugin;
        plugin.ClearMessages();
        plugin.UseExcept(true);
        const bool kept = !own;
        if (kept) m_bTextPluginBusy = true;
        struct SRelease {
            bool& busy;
            bool kept;
            ~SRelease()
            {
                if (kept) busy = false;
            }
        } release{m_bTextPluginBusy, kept};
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
