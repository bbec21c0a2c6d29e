// The rule text of a production parsed into its graph, and the parser's
// faults turned into diagnostics of the production.
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/internexterntext.h"
#include "notation/productionparser.h"
#include "project/mvtokenerror.h"
#include "runtime/message.h"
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
        } catch (const CMVError& error) {
            CMVError diagnostic = error;
            diagnostic.SetRulename(rulename);
            diagnostic.SetField(kTextField);
            diagnostic.SetPage(page);
            errors.AddError(diagnostic);
        } catch (const CMV_ParseError& error) {
            errors.AddError(error.GetText(), rulename, error.GetEndPos(), error.GetEndPos(),
                            kTextField, page, kDgnLevelError, error.m_code, EHlpCtxKind::Parse);
        } catch (const CMVTokenError& error) {
            errors.AddError(error.GetString(), rulename, 0, 0, kTextField, page, kDgnLevelError,
                            kTokenMessageHelp, EHlpCtxKind::Token);
            errors.AddError(error.what(), error.GetRulename(), error.GetPosition(),
                            error.GetPosition(), kTextField, error.GetPage(), kDgnLevelError,
                            error.IDS(), EHlpCtxKind::Token);
        } catch (const CWhatError& error) {
            errors.AddError(error.what(), rulename, kPageFailure, kDgnLevelError, 0,
                            EHlpCtxKind::None);
        }
        ReportPluginMessages(plugin, rulename, page, errors);
        return parsed;
    });
}

}  // namespace morva
