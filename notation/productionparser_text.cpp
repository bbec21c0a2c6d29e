// The rule text of a production parsed into its graph by the rule parser,
// and the parser's faults turned into diagnostics of the production.
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/memberfunctionimpl.h"
#include "notation/productionparser.h"
#include "project/mvtokenerror.h"
#include "runtime/message.h"
#include "runtime/pstateplugin.h"

namespace {
constexpr int32_t kTextField = 2;         // the element text that holds the rule
constexpr uint8_t kPageFailure = 25;      // an engine failure, not the user's text
constexpr int32_t kTokenMessageHelp = 84; // help of the token error's own text
}  // namespace

bool CMemberFunctionImpl::ParseText(CProduction_LINK* head, const char*& begin, const char* end,
                                    const std::string& rulename, bool lookAhead)
{
    return Traced("CMemberFunctionImpl::ParseText", trace::kMethod, [&] {
        morva::CProductionParser& parser = morva::CProductionParser::Instance();
        parser.SetProduction(head);
        parser.SetIsLookAhead(lookAhead);
        morva::CMV_ParseStatePlugin<char> plugin;
        plugin.UseExcept(true);
        bool parsed = false;
        try {
            parser.Parse(begin, end, &plugin);
            parsed = true;
        } catch (const CMVError& error) {
            CMVError diagnostic = error;
            diagnostic.SetRulename(rulename);
            diagnostic.SetField(kTextField);
            diagnostic.SetPage(m_page);
            m_errors->AddError(diagnostic);
        } catch (const morva::CMV_ParseError& error) {
            m_errors->AddError(error.GetText(), rulename, error.GetEndPos(), error.GetEndPos(),
                               kTextField, m_page, kDgnLevelError, error.m_code,
                               EHlpCtxKind::Parse);
        } catch (const CMVTokenError& error) {
            m_errors->AddError(error.GetString(), rulename, 0, 0, kTextField, m_page,
                               kDgnLevelError, kTokenMessageHelp, EHlpCtxKind::Token);
            m_errors->AddError(error.what(), error.GetRulename(), error.GetPosition(),
                               error.GetPosition(), kTextField, error.GetPage(), kDgnLevelError,
                               error.IDS(), EHlpCtxKind::Token);
        } catch (const CWhatError& error) {
            m_errors->AddError(error.what(), rulename, kPageFailure, kDgnLevelError, 0,
                               EHlpCtxKind::None);
        }
        HandlePluginErrors(plugin, rulename);
        return parsed;
    });
}
