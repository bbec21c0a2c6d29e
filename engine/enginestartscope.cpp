// The engine's start scopes: loading the interpreter, the run-time plug-ins
// of a start scope, and the project's definitions in the interpreter's
// class scope.
#include <iostream>
#include <memory>

#include "engine/engine.h"
#include "engine/mvitp_pstateplugin.h"
#include "engine/notationlease.h"
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "interpreter/machine.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "persistence/optionsprojectglobal.h"
#include "project/elementscript.h"
#include "project/mvappldata.h"
#include "project/projectfault.h"
#include "runtime/message.h"
#include "runtime/mv_xerces.h"

namespace {

constexpr uint8_t kStartScopePage = 8;  // diagnostics of the start scope's definitions

// A fault of the definitions is known by the diagnostic it adds, but the
// list drops an entry equal to one it holds: a fault met again at the next
// start scope would pass unseen. While this lives the list starts empty; at
// its end the earlier entries come back first and the new ones join them.
class CDiagnosticsAside {
public:
    explicit CDiagnosticsAside(CMVErrorData& list) : m_list(list), m_earlier(list)
    {
        m_list.Clear();
    }
    ~CDiagnosticsAside()
    {
        try {
            const CMVErrorData added(m_list);
            m_list = m_earlier;
            for (auto it = added.ErrorBegin(); it != added.ErrorEnd(); ++it) m_list.AddError(*it);
        } catch (...) {
            // Out of memory while merging: the new entries are what matters now.
        }
    }
    CDiagnosticsAside(const CDiagnosticsAside&) = delete;
    CDiagnosticsAside& operator=(const CDiagnosticsAside&) = delete;

private:
    CMVErrorData& m_list;
    CMVErrorData m_earlier;
};

}  // namespace

void CEngine_Cl::LoadAndInitInterpreter()
{
    Traced("CEngine_Cl:LoadAndInitInterpreter", trace::kQuery, [&] {
        if (!m_interpreterLoaded) {
            try {
                CMVMachine::LoadInterpreter(m_project->GetProgramVersionString(),
                                            kInterpreterLibrary, m_continue);
            } catch (const itp::CICppError& error) {
                throw CWhatError(error.GetText());
            }
            m_interpreterLoaded = true;
        } else {
            // Another application's engine may have bound it since.
            CMVMachine::HandContinueFunction(m_continue);
        }
        m_interpreterTurn = CMVMachine::InitInterpreter();
    });
}

bool CEngine_Cl::HoldsInterpreter() const
{
    return m_interpreterTurn != 0 && m_interpreterTurn == CMVMachine::InterpreterInitialisations();
}

void CEngine_Cl::NewPlugins(bool utf8Target, std::ostream* out, std::wostream* wout,
                            std::ostream* extraStream)
{
    Traced("CEngine_Cl::NewPlugins", trace::kMethod, [&] {
        const COptionsProjectGlobal& options = *m_project->GetProjectOptions();

        m_oracle.reset();
        m_oracle = std::make_unique<CMVItp_PStatePlugin>(utf8Target, out, wout, extraStream,
                                                         *m_project, m_coData);
        m_oracle->SetStateParamRequired(options.GetStateParamRequired());
        m_oracle->SetIsConstParser(options.GetCreateConstProductions());
        m_oracle->SetUseLABuffer(options.GetUseLATokenBuffer());
        m_oracle->SetIsInitializing(true);
        CMVMachine::InitDynamicScanner(m_oracle.get());

        m_parseState.SetMaxLAStackSize(utl::stoi(options.GetMaxLAStackSize()));

        CMVParseStatePlugin* plugin = m_coData.SetParseStatePlugin(
            std::make_unique<CMVParseStatePlugin>(out, wout, m_coData.DynamicTokens(),
                                                  !options.GetCaseSensitive()),
            &m_parseState);
        plugin->Parse();
        m_parseState.ClearStop();

        m_xmlWriter.reset();
        m_xmlWriter = std::make_unique<morva::CMV_Xerces>(
            options.GetDOMRootLabel(), options.GetDOMEncoding(), options.GetDOMBOM(),
            options.GetDOMPrettyPrint(), options.GetDOMWriteDeclaration(),
            options.GetDOMStandalone());
        m_xmlWriter->SetDocType(options.GetDOMDocTypeName(), options.GetDOMPublicID(),
                                options.GetDOMSystemID());
        m_xmlWriter->CreateDocumentWhenUsed();

        m_parseState.SetXmlWriter(m_xmlWriter.get());
        CMVMachine::SetState(&m_parseState);
        CMVMachine::SetState(utl::AnsiToWide(options.GetDOMDefaultLabel()));
    });
}

bool CEngine_Cl::NewStartScope(bool outputMode, bool skipTypeChecks, bool withElements,
                               std::ostream* out)
{
    return Traced("CEngine_Cl::NewStartScope", trace::kMethod, [&] {
        // The oracle's further stream; the engine itself never writes to it.
        const bool made = NewStartScope(outputMode, skipTypeChecks, withElements, &std::clog, out);
        if (!made) ReportErrors();
        return made;
    });
}

bool CEngine_Cl::NewStartScope(bool outputMode, bool skipTypeChecks, bool withElements,
                               std::ostream* extraStream, std::ostream* out)
{
    return Traced("CEngine_Cl::NewStartScope", trace::kMethod, [&] {
        m_startScope.reset();
        const COptionsProjectGlobal& options = *m_project->GetProjectOptions();
        const CNotationLease lease(m_coData, options);
        const bool utf8Target = options.GetTargetEncoding() == 1;
        LoadAndInitInterpreter();
        NewPlugins(utf8Target, out ? out : m_out, m_wout, extraStream);
        itp::CScopeBase* classScope = CMVMachine::StaticGetClassScope();
        if (!classScope) throw CWhatErrorInternal("class scope is null");
        if (!AddElements(classScope, skipTypeChecks, withElements)) return false;
        if (CMVParseStatePlugin* plugin = m_parseState.GetPlugin())
            plugin->SetMode(outputMode ? 1 : 0, utf8Target ? 1 : 0);
        m_parseState.ResetOutput();
        m_startScope = std::make_unique<itp::CScopeLocal>(classScope);
        m_startScope->SetConstProductions(options.GetCreateConstProductions());
        return true;
    });
}

bool CEngine_Cl::StrongErrorSince(int32_t count) const
{
    for (int32_t i = count; i < m_errors->GetErrorCount(); ++i)
        if (m_errors->GetError(i).GetDgnLevel() == kDgnLevelError) return true;
    return false;
}

void CEngine_Cl::RegisterNames()
{
    // Script code parsed from here on knows the project's elements and
    // productions by name.
    m_oracle->Parse();
}

void CEngine_Cl::DefineProduction(CProduction_LINK& production, itp::CScopeBase* classScope,
                                  bool skipTypeChecks)
{
    // A head parses its parameter and return declarations into its machine
    // and hands itself to the interpreter as a callable production.
    production.ParseMachine(m_errors, m_oracle.get(), skipTypeChecks);
    production.ExecuteProddef(classScope, &m_parseState);
}

bool CEngine_Cl::AddElements(itp::CScopeBase* classScope, bool skipTypeChecks, bool withElements)
{
    return Traced("CEngine_Cl::AddElements", trace::kMethod, [&] {
        const CDiagnosticsAside aside(*m_errors);
        std::string current;    // the production or element being worked on
        int32_t codeStart = 0;  // where its interpreted code begins; 0 for productions
        // Each step of an element or production; a fault it reports or
        // raises ends the whole operation.
        auto run = [&](auto&& step) {
            const int32_t before = m_errors->GetErrorCount();
            step();
            return !StrongErrorSince(before);
        };
        try {
            for (auto it = m_project->GetProductionsBegin(); it != m_project->GetProductionsEnd();
                 ++it) {
                CProduction_LINK& production = *it->second;
                current = production.GetName();
                if (!run([&] { DefineProduction(production, classScope, skipTypeChecks); }))
                    return false;
            }
            if (!withElements) {
                RegisterNames();
                return true;
            }
            const COptionsProjectGlobal& options = *m_project->GetProjectOptions();
            const bool constMethods = options.GetCreateConstProductions();
            // One pass: `step` on every element script in name order.
            auto pass = [&](auto&& step) {
                for (auto it = m_project->GetElementsBegin(); it != m_project->GetElementsEnd();
                     ++it) {
                    CElementScript& element = *it->second;
                    current = element.GetName();
                    codeStart = element.GetInterpreterCodeStart();
                    if (!run([&] { step(element); })) return false;
                }
                return true;
            };
            if (!pass([&](CElementScript& e) {
                    e.ParseDeclaration(m_errors, constMethods, m_oracle.get());
                }))
                return false;
            RegisterNames();
            if (!pass([&](CElementScript& e) { e.ExecuteDeclaration(classScope); })) return false;
            if (!pass([&](CElementScript& e) {
                    e.ParseDefinition(m_errors, m_oracle.get(), skipTypeChecks);
                }))
                return false;
            if (!pass([&](CElementScript& e) {
                    if (!e.TestOption(CElementScript::kVariableBit)) e.ExecuteFuncDef(classScope);
                }))
                return false;
            if (!pass([&](CElementScript& e) {
                    if (!e.TestOption(CElementScript::kVariableBit)) return;
                    if (e.IsFunTable())
                        e.ExecuteFunTableInit(classScope);
                    else
                        e.ExecuteVarInit(classScope);
                }))
                return false;
            if (!skipTypeChecks && !pass([&](CElementScript& e) {
                    itp::CScopeBlock block(classScope);
                    e.CheckTypes(&block);
                }))
                return false;
            if (m_oracle) m_oracle->SetIsInitializing(false);
            return true;
        } catch (...) {
            // Each root the definitions raise becomes one diagnostic of the
            // element; every other root passes on.
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            if (fault.root == EFaultRoot::Diagnostic) {
                CMVError copy(*fault.diagnostic);
                copy.SetRulename(current);
                copy.SetField(kDefaultDgnField);
                copy.SetPage(kStartScopePage);
                m_errors->AddError(copy);
            } else if (fault.root == EFaultRoot::ParseError) {
                m_errors->AddError(fault.text, current, fault.end, fault.end, kDefaultDgnField,
                                   kStartScopePage, kDgnLevelError, fault.code, EHlpCtxKind::Parse);
            } else if (fault.root == EFaultRoot::InterpreterError) {
                m_errors->AddError(fault.text, current, fault.start + codeStart,
                                   fault.end + codeStart, kDefaultDgnField, kStartScopePage,
                                   kDgnLevelError, fault.code, EHlpCtxKind::Itp);
            } else if (IsMessageFault(fault.root) || IsEngineFault(fault.root)) {
                m_errors->AddError(fault.text, current, kStartScopePage, kDgnLevelError, 0,
                                   EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        return false;
    });
}
