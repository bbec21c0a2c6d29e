/*
 * Answers an interpreter's questions about names in script code from the project's elements and
 * productions, and records which of them the scripts use. `Parse` announces the names to the
 * scanner as placeholder tokens, and the query methods then classify a single name. The queries
 * that tell elements from productions look among the elements first, so an element hides a
 * production of the same name. The `Add...` methods pass used names on to the compiler's store and
 * return its answer.
 */
#include "engine/mvitp_pstateplugin.h"

#include "compiler/codata.h"
#include "foundation/trace.h"
#include "grammar/production_link.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machine.h"
#include "project/elementscript.h"
#include "project/mvappldata.h"

namespace {

// The placeholder kinds under which the interpreter's scanner knows names.
constexpr char kFunctionKind[] = "USER_DEFINED_FUNCTION";
constexpr char kVariableKind[] = "USER_DEFINED_VARIABLE";
constexpr char kFunTableKind[] = "FUNCTION_TABLE";
constexpr char kProductionKind[] = "PRODUCTION";

constexpr uint8_t kUndefined = itp::Code(itp::ETypeCode::Undefined);
constexpr uint8_t kVoid = itp::Code(itp::ETypeCode::Void);

// One option bit divides the elements: those with it are variables, and those without it are
// treated as functions throughout.
bool IsVariable(const CElementScript& element)
{
    return element.TestOption(CElementScript::kVariableBit);
}

// A value of this type code can stand on the right of an assignment.
bool GivesValue(int32_t type) { return type != kUndefined && type != kVoid; }

// Both ends belong to the range. The test relies on the numeric order of the type codes, so a code
// placed between these two also counts as a function table.
bool IsFunTableType(int32_t type)
{
    return type >= itp::Code(itp::ETypeCode::MStrFun) &&
           type <= itp::Code(itp::ETypeCode::DNodeMStrFun);
}

// The production's declared return type: void while it has no machine.
uint8_t ReturnTypeOf(const CProduction_LINK& production)
{
    // The machine is tested first, so a production without one is typed as void and gives no
    // value, whatever its declared return type.
    return production.GetMachine() ? production.GetReturnType() : kVoid;
}

}  // namespace

CMVItp_PStatePlugin::CMVItp_PStatePlugin(bool targetUtf8, std::ostream* output,
                                         std::wostream* wideOutput, std::ostream* further,
                                         CMVApplData& project, CCoData& store)
    : CItp_PStatePlugin(targetUtf8, output, wideOutput, further), m_project(project), m_store(store)
{
    Traced("CMVItp_PStatePlugin::CMVItp_PStatePlugin", trace::kMethod, [] {});
}

CMVItp_PStatePlugin::~CMVItp_PStatePlugin()
{
    TraceEnter("CMVItp_PStatePlugin::~CMVItp_PStatePlugin", "", trace::kMethod);
}

void CMVItp_PStatePlugin::Parse()
{
    Traced("CMVItp_PStatePlugin::Parse", trace::kMethod, [&] {
        for (auto it = m_project.GetElementsBegin(); it != m_project.GetElementsEnd(); ++it) {
            const CElementScript& element = *it->second;
            const char* kind = kFunctionKind;
            // The type is looked at for variables only: a function whose return type lies in the
            // function table range keeps the function kind.
            if (IsVariable(element))
                kind = IsFunTableType(element.GetReturntype()) ? kFunTableKind : kVariableKind;
            AddToken(element.GetName(), kind, "", 0);
        }
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it)
            AddToken(it->second->GetName(), kProductionKind, "", 0);
    });
}

// Keeps the pointer, not a copy, so the list must live as long as names may be added. Null ends
// the collecting.
void CMVItp_PStatePlugin::SetUsedLookAheadStartProds(std::vector<std::string>* names)
{
    Traced("CMVItp_PStatePlugin::SetUsedLookAheadStartProds", trace::kAccessor,
           [&] { m_pUsedLookAheadStartProds = names; });
}

bool CMVItp_PStatePlugin::IsElement(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::IsElement", trace::kQuery, [&] {
        return m_project.FindElement(name) != nullptr || m_project.FindProduction(name) != nullptr;
    });
}

// A production counts as a function, since scripts can name it like one. A variable answers false
// even if a production shares its name.
bool CMVItp_PStatePlugin::IsFunction(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::IsFunction", trace::kQuery, [&] {
        if (const CElementScript* element = m_project.FindElement(name))
            return !IsVariable(*element);
        return m_project.FindProduction(name) != nullptr;
    });
}

bool CMVItp_PStatePlugin::IsRValue(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::IsRValue", trace::kQuery, [&] {
        // A variable qualifies whatever its type, but a function needs a type other than undefined
        // and void. A void function therefore gives false, without a further look among the
        // productions.
        if (const CElementScript* element = m_project.FindElement(name))
            return IsVariable(*element) || GivesValue(element->GetReturntype());
        if (const CProduction_LINK* production = m_project.FindProduction(name))
            return GivesValue(ReturnTypeOf(*production));
        return false;
    });
}

// The unnamed tag only selects this overload, which accepts variables alone: a function that
// returns a value passes the untagged test and fails here.
bool CMVItp_PStatePlugin::IsRValue(const std::string& name, SVariableTag)
{
    return Traced("CMVItp_PStatePlugin::IsRValue", trace::kQuery, [&] {
        const CElementScript* element = m_project.FindElement(name);
        return element != nullptr && IsVariable(*element);
    });
}

bool CMVItp_PStatePlugin::HasParams(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::HasParams", trace::kQuery, [&] {
        if (const CElementScript* element = m_project.FindElement(name))
            return element->HasParameterDecl(true);
        if (const CProduction_LINK* production = m_project.FindProduction(name))
            return production->HasParameterDecl(true);
        return false;
    });
}

uint8_t CMVItp_PStatePlugin::GetType(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::GetType", trace::kQuery, [&]() -> uint8_t {
        // For a variable this is the type of the variable itself. The cast keeps the low eight
        // bits, so type codes must stay within 0 to 255.
        if (const CElementScript* element = m_project.FindElement(name))
            return static_cast<uint8_t>(element->GetReturntype());
        if (const CProduction_LINK* production = m_project.FindProduction(name))
            return ReturnTypeOf(*production);
        // An unknown name is undefined, which keeps it distinct from a production without a
        // machine, whose type is void.
        return kUndefined;
    });
}

bool CMVItp_PStatePlugin::AddStartProdUsedByItp(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::AddStartProdUsedByItp", trace::kMethod,
                  [&] { return m_store.AddStartProdUsedByItp(name); });
}

bool CMVItp_PStatePlugin::AddUsedLookAheadStartProd(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::AddUsedLookAheadStartProd", trace::kMethod, [&] {
        // The caller's list receives the name before the store is asked and whatever the store
        // answers, so a name used twice appears in it twice.
        if (m_pUsedLookAheadStartProds) m_pUsedLookAheadStartProds->push_back(name);
        return m_store.AddLookAheadStartProd(name);
    });
}

bool CMVItp_PStatePlugin::AddFuncUsedByItp(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::AddFuncUsedByItp", trace::kMethod,
                  [&] { return m_store.AddFuncUsedByItp(name); });
}

bool CMVItp_PStatePlugin::AddVarUsedByItp(const std::string& name)
{
    return Traced("CMVItp_PStatePlugin::AddVarUsedByItp", trace::kMethod,
                  [&] { return m_store.AddVarUsedByItp(name); });
}
