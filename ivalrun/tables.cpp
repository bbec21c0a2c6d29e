/*
 * Checks the script functions put into a table and later runs them by label. Add is the gate: it
 * tests the caller, the kind of value, the first parameter and the return type in that order, and
 * stores last. Call relies on those tests, so it looks up and invokes without repeating them.
 */
#include "ivalrun/tables.h"

#include "interpreter/cpp_helper.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/errors.h"
#include "ivalrun/syntax.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

constexpr uint8_t kMStrFun = itp::Code(itp::ETypeCode::MStrFun);
// Indexed by type code minus kFirstTable, so the order must follow the codes; the assertion below
// catches a wrong count, not a wrong order.
constexpr uint8_t kReturnTypes[] = {kInt, kBool, kInt, kUInt, kDouble, kStr, kNode, kDNode};
static_assert(sizeof(kReturnTypes) == kLastTable - kFirstTable + 1,
              "one return type per table type");

}  // namespace

uint8_t TableReturnType(uint8_t table) { return kReturnTypes[table - kFirstTable]; }

void CTableValue::Add(const std::string& label, const itp::CVariable& function,
                      const CInterpreterCore& core, int32_t begin, int32_t end)
{
    if (core.InitialisingTable() != this) RaiseError(kAddOutsideInit, begin, end, "", "");
    auto* script = dynamic_cast<CFunctionValue*>(function.GetValue());
    if (script == nullptr)
        RaiseError(kCannotConvert, begin, end, itp::TypeName(function.GetValType()),
                   itp::TypeName(kFunction));
    const std::vector<itp::CExpression*>& decls = script->GetParamDecls();
    if (decls.empty() || decls.front()->GetType() != kNode)
        RaiseError(kTableNeedsNode, begin, end, "", "");
    const uint8_t returned = script->GetReturnType();
    // Comes before the general test, which would otherwise report a wrong mstrfun function with
    // its own error.
    if (m_type == kMStrFun && returned != kInt) RaiseError(kTableReturnsInt, begin, end, "", "");
    if (returned != TableReturnType(m_type))
        RaiseError(kTableFunctionType, begin, end, script->GetName(), "");
    // A label added twice keeps the later function.
    m_entries[label] = function;
}

itp::CVariable CTableValue::Call(const std::string& label,
                                 const std::vector<itp::CVariable>& arguments, int32_t begin,
                                 int32_t end)
{
    auto found = m_entries.find(label);
    if (found == m_entries.end()) found = m_entries.find(std::string());
    if (found == m_entries.end()) RaiseError(kNoDefaultFunction, begin, end, "", "", " : " + label);
    return static_cast<CFunctionValue*>(found->second.GetValue())->Invoke(arguments, begin, end);
}

}  // namespace ival
