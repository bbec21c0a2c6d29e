// The script code of a sub-grammar: after its productions' texts are parsed,
// the code their nodes carry (semantic actions, IF and WHILE conditions,
// terminals with their token actions, production calls with their
// arguments, inclusions) is parsed by the interpreter plug-in into the
// nodes' machines and type-checked under the engine's start scope.
//
// The entry points are `CEngine_Cl::ParseMachines` (an ordinary sub-grammar)
// and `CEngine_Cl::ParseLAActionsOnly` (a look-ahead compile, which needs
// only the conditions and the token actions) with the three function objects
// of engine/enginefo.h; everything else here is private.
//
// Faults in the user's code are diagnostics: the nodes add most of them
// themselves, and the type checks turn what they catch into more. Both
// walks answer whether the diagnostic list is free of errors afterwards, so
// a fault met in an earlier step of the compilation counts as well.
#include "engine/enginefo.h"

#include <iterator>
#include <string>
#include <vector>

#include "compiler/cosubdata.h"
#include "engine/mvitp_pstateplugin.h"
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/prodtypes.h"
#include "grammar/production.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"
#include "interpreter/scopes.h"
#include "project/mvappldata.h"
#include "project/projectfault.h"

namespace {

constexpr uint8_t kTokenPage = 1;  // faults in the code of terminals
// The arguments of `ProgressStep`: at the start of a walk, and between steps.
constexpr int32_t kProgressStart = 0;
constexpr int32_t kProgressOn = 1;
// The code is parsed for the interpreter, never for export.
constexpr bool kExportMode = false;

// While it lives, the oracle enters the look-ahead productions that the code
// being parsed uses in `names` (null: nowhere). Parsing code that raises
// must not leave the oracle writing into a node's list afterwards.
class [[nodiscard]] CLookAheadCollector {
public:
    CLookAheadCollector(CMVItp_PStatePlugin* oracle, std::vector<std::string>* names)
        : m_oracle(oracle)
    {
        if (m_oracle != nullptr) m_oracle->SetUsedLookAheadStartProds(names);
    }
    ~CLookAheadCollector()
    {
        if (m_oracle != nullptr) m_oracle->SetUsedLookAheadStartProds(nullptr);
    }
    CLookAheadCollector(const CLookAheadCollector&) = delete;
    CLookAheadCollector& operator=(const CLookAheadCollector&) = delete;

private:
    CMVItp_PStatePlugin* m_oracle;
};

// A snapshot of one of the store's lists: the walk stays valid should the
// code it has parsed add to that list.
template <class Range>
auto Snapshot(const Range& range)
{
    using Element = typename std::iterator_traits<decltype(range.begin())>::value_type;
    return std::vector<Element>(range.begin(), range.end());
}

template <class Range, class Visitor>
void ForEach(const Range& range, const Visitor& visitor)
{
    for (const auto& element : Snapshot(range)) visitor(element);
}

// The actual sub-grammar, whose lists the walks read.
CCoSubData& ActualSubData(CCoData& store)
{
    CCoSubData* actual = store.GetActualSubData();
    if (actual == nullptr) throw CWhatErrorInternal("m_pActualSubData == NULL");
    return *actual;
}

// Runs one of the two walks and turns what ends it into a diagnostic (an
// interpreter error, a production found unparsed) or into the engine's own
// exception. False when the walk ended that way, else the walk's answer.
template <class Walk>
bool CompileCode(CEngine_Cl& engine, Walk&& walk)
{
    CMVErrorData& errors = *engine.GetErrors();
    try {
        return walk();
    } catch (...) {
        // An engine error passes on as a plain one (an abort and an internal
        // error among them); a runtime message other than the interpreter's
        // is a broken assumption. Every other root passes on unchanged.
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
        if (fault.root == EFaultRoot::InterpreterError) {
            errors.AddError(fault.text, "", fault.start, fault.end, fault.field, kDgnPageGrammar,
                            kDgnLevelError, fault.code, EHlpCtxKind::Itp);
        } else if (IsMessageFault(fault.root)) {
            throw CWhatErrorInternal(fault.text);
        } else if (fault.root == EFaultRoot::SystemError) {
            errors.AddError(engine.GetString(fault.code), "", kDgnPageCompile, kDgnLevelError,
                            fault.code, EHlpCtxKind::Engine);
            if (fault.code == CEngine_Cl::CFO_CheckTypes::kRuleNotParsed) {
                // From now on code parsing and type checks pass the production over.
                if (CProduction_LINK* production =
                        engine.GetProject()->FindProduction(fault.text)) {
                    production->SetParseState(CProduction_LINK::kParseIgnored);
                    production->SetInterpretable(false);
                }
            }
        } else if (IsEngineFault(fault.root)) {
            throw CWhatError(fault.text);
        } else {
            throw;
        }
    }
    return false;
}

}  // namespace

// ---- the function objects ----

bool CEngine_Cl::CFO_ParseMachine::operator()(CProduction* node) const
{
    return Traced("CEngine_Cl::CFO_ParseMachine::operator()", trace::kStep, [&] {
        if (node->GetParseIgnore()) return true;
        std::vector<std::string>* lookAheads =
            node->GetType() == ENodeKind::IF
                ? &static_cast<CProduction_IF*>(node)->GetUsedLookAheadStartProds()
                : nullptr;
        const CLookAheadCollector collector(m_oracle, lookAheads);
        return node->ParseMachine(m_errors, m_oracle, m_exportMode);
    });
}

bool CEngine_Cl::CFO_ParseMachine::operator()(
    const std::pair<const std::string, CProduction_INCL*>& entry) const
{
    return (*this)(static_cast<CProduction*>(entry.second));
}

bool CEngine_Cl::CFO_ParseScannerActions::operator()(CProduction_T* terminal) const
{
    return Traced("CEngine_Cl::CFO_ParseScannerActions::operator()", trace::kStep,
                  [&] { return terminal->ParseScannerAction(m_errors, m_oracle, m_exportMode); });
}

template <class Check>
bool CEngine_Cl::CFO_CheckTypes::Guarded(const std::string& rulename, uint8_t codePage,
                                         Check&& check) const
{
    try {
        // The check's declarations end with it.
        itp::CScopeBlock block(m_startScope);
        check(&block);
        return true;
    } catch (...) {
        // The interpreter's error keeps its span and help; an engine error is
        // a compile-wide diagnostic of the rule. Every other root passes on.
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
        if (fault.root == EFaultRoot::InterpreterError) {
            m_errors->AddError(fault.text, rulename, fault.start, fault.end, fault.field, codePage,
                               kDgnLevelError, fault.code, EHlpCtxKind::Itp);
        } else if (IsEngineFault(fault.root)) {
            m_errors->AddError(fault.text, rulename, kDgnPageCompile, kDgnLevelError, 0,
                               EHlpCtxKind::None);
        } else {
            throw;
        }
    }
    return false;
}

bool CEngine_Cl::CFO_CheckTypes::operator()(CProduction_LINK* production) const
{
    return Traced("CEngine_Cl::CFO_CheckTypes::operator()", trace::kStep, [&] {
        if (!production->GetInterpretable() || production->GetParseIgnore()) return true;
        // Not caught here: the walk cannot go on over a graph that is not there.
        if (!production->GetIsParsed())
            throw CWhatErrorSystem(production->GetName(), kRuleNotParsed);
        return Guarded(production->GetName(), kDgnPageGrammar,
                       [&](itp::CScopeBase* scope) { production->StartCheckTypes(scope); });
    });
}

bool CEngine_Cl::CFO_CheckTypes::operator()(CProduction_T* terminal) const
{
    return Traced("CEngine_Cl::CFO_CheckTypes::operator()", trace::kStep, [&] {
        // Most tokens carry no code: their check only marks them checked,
        // and needs neither a scope nor the name a message would show.
        if (terminal->GetMemberFunction() == nullptr && terminal->GetActionText().empty()) {
            terminal->StartCheckTypes(m_startScope);
            return true;
        }
        return Guarded(terminal->GetName(), kTokenPage,
                       [&](itp::CScopeBase* scope) { terminal->StartCheckTypes(scope); });
    });
}

// ---- the walks ----

namespace {

// The type checks of the actual sub-grammar's productions, then of every
// terminal of the store.
void CheckTypes(CCoData& store, itp::CScopeLocal* startScope, CMVErrorData* errors)
{
    // Every check makes its block scope under the start scope; a missing one
    // is a compilation driven out of order.
    if (startScope == nullptr) throw CWhatErrorInternal("no start scope for the type checks");
    const CEngine_Cl::CFO_CheckTypes check(startScope, errors);
    ForEach(store.LinkVals(), [&](CProduction_LINK* production) { check(production); });
    ForEach(store.TermVals(), [&](CProduction_T* terminal) { check(terminal); });
}

}  // namespace

bool CEngine_Cl::ParseMachines(bool actionsOff)
{
    return Traced("CEngine_Cl::ParseMachines", trace::kMethod, [&] {
        return CompileCode(*this, [&] {
            if (!ProgressStep(kProgressStart)) return false;
            CCoSubData& actual = ActualSubData(m_coData);
            const CFO_ParseMachine parse(m_errors, m_oracle.get(), kExportMode);
            if (actionsOff) {
                // Only the conditions, for their look-ahead productions; what
                // they report fails the compilation later, not this step.
                ForEach(actual.LAVals(), parse);
                return ProgressStep(kProgressOn);
            }
            ForEach(actual.NodeVals(), parse);
            ForEach(actual.LAVals(), parse);
            if (!ProgressStep(kProgressOn)) return false;
            ForEach(m_coData.TermVals(), [&](CProduction_T* terminal) { parse(terminal); });
            if (!ProgressStep(kProgressOn)) return false;
            ForEach(actual.NTermVals(), [&](CProduction_NT* call) { parse(call); });
            if (!ProgressStep(kProgressOn)) return false;
            ForEach(m_coData.Inclusions(), parse);
            if (!ProgressStep(kProgressOn)) return false;
            if (m_actions) CheckTypes(m_coData, m_startScope.get(), m_errors);
            if (!ProgressStep(kProgressOn)) return false;
            return !m_errors->HasStrongErrors();
        });
    });
}

bool CEngine_Cl::ParseLAActionsOnly()
{
    return Traced("CEngine_Cl::ParseLAActionsOnly", trace::kMethod, [&] {
        return CompileCode(*this, [&] {
            if (!ProgressStep(kProgressStart)) return false;
            CCoSubData& actual = ActualSubData(m_coData);
            ForEach(actual.LAVals(), CFO_ParseMachine(m_errors, m_oracle.get(), kExportMode));
            if (!ProgressStep(kProgressOn)) return false;
            ForEach(m_coData.TermVals(),
                    CFO_ParseScannerActions(m_errors, m_oracle.get(), kExportMode));
            if (!ProgressStep(kProgressOn)) return false;
            if (m_actions) CheckTypes(m_coData, m_startScope.get(), m_errors);
            if (!ProgressStep(kProgressOn)) return false;
            return !m_errors->HasStrongErrors();
        });
    });
}
