/*
 * Turns the texts of a function-like script element into a runnable machine and gives its callers
 * parsing, type checking and execution. Most work is handed to `m_code`, which holds the machine
 * and the code holder that the methods here share. ParseMachine comes first: it separates body,
 * parameters and return type, then parses them, and the later steps use what it leaves behind. Two
 * flags, one for parsing and one for type checking, let a successful pass answer at once when it
 * is asked for again.
 */
#include "project/memberfunction.h"

#include "foundation/trace.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"

namespace {
// Diagnostics about member functions are shown on this page.
constexpr uint8_t kMemberFunctionPage = 1;
// The machine's return-type codes that carry no value.
constexpr uint8_t kNoReturntype = 0;
constexpr uint8_t kVoidReturntype = 1;
}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order of the stored fields
CMemberFunction::CMemberFunction(const std::string& name, const std::string& text,
                                 const std::string& params, const std::string& returntype)
    : CFunctionScript(name, text), m_code(kMemberFunctionPage)
{
    // The base constructor takes only name and text, so the parameter declaration and return type
    // are stored here. Nothing is parsed yet.
    Traced("CMemberFunction::CMemberFunction", trace::kMethod, [&] {
        SetParams(params);
        SetReturntype(returntype);
    });
}

CMemberFunction::~CMemberFunction()
{
    Traced("CMemberFunction::~CMemberFunction", trace::kMethod, [&] { m_code.Reset(); });
}

bool CMemberFunction::SeparateTextCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateTextCode", trace::kMethod,
                  [&] { return m_code.SeparateTextCode(*this, errors); });
}

bool CMemberFunction::SeparateParamDeclCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateParamDeclCode", trace::kMethod,
                  [&] { return m_code.SeparateParamDeclCode(*this, errors); });
}

bool CMemberFunction::SeparateReturnTypeCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateReturnTypeCode", trace::kMethod,
                  [&] { return m_code.SeparateReturnTypeCode(*this, errors); });
}

// Parses under the element's own name, whereas ParseMachine hands its `name` argument to the code
// holder for the body.
bool CMemberFunction::ParseParamDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseParamDecl", trace::kMethod,
                  [&] { return m_code.ParseParamDecl(GetName(), oracle); });
}

bool CMemberFunction::ParseParamDecl(CMVMachineCallable* machine, const std::string& name,
                                     int32_t offset, CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseParamDecl", trace::kMethod, [&] {
        // The holder is only looked up, not made, so without one the caller's machine stays
        // untouched.
        CMemberFunctionImpl* holder = m_code.GetCodeHolder();
        if (!holder) return false;
        return holder->ParseParamDecl(machine, name, offset, oracle);
    });
}

bool CMemberFunction::ParseReturnType(CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseReturnType", trace::kMethod, [&] {
        // The answer is true whatever `m_code` finds, so in ParseMachine this step cannot turn the
        // result false.
        m_code.ParseReturnType(GetName(), oracle);
        return true;
    });
}

bool CMemberFunction::ParseMachine(CMVErrorData* errors, const std::string& name, int32_t offset,
                                   CItp_PStatePlugin* oracle, bool pieces)
{
    return Traced("CMemberFunction::ParseMachine", trace::kMethod, [&] {
        // After a success the arguments of a later call are ignored, even if `name`, `offset` or
        // `pieces` differ. After a failure the flag is still false and the whole sequence runs
        // again.
        if (m_parsed) return true;
        // The flag is written only from a finished parse: should any step
        // throw, it stays clear and the next call parses again.
        bool parsed = SeparateTextCode(errors);
        CMVMachineCallable& machine = m_code.Machine();
        // Every step runs whatever the others gave, so that all faults are reported.
        parsed = SeparateParamDeclCode(errors) && parsed;
        // The call must stand left of `&&`. If the text step gave false, `parsed &&
        // SeparateReturnTypeCode(errors)` would skip the call, while this order runs it and still
        // yields false.
        parsed = SeparateReturnTypeCode(errors) && parsed;
        parsed = ParseParamDecl(oracle) && parsed;
        parsed = ParseReturnType(oracle) && parsed;
        if (CMemberFunctionImpl* holder = m_code.GetCodeHolder())
            parsed = holder->ParseMachine(&machine, name, offset, oracle, pieces);
        // The machine's own flag and `m_parsed` get the same value, so keep the two assignments
        // together.
        machine.SetParsed(parsed);
        m_parsed = parsed;
        return parsed;
    });
}

bool CMemberFunction::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    return Traced("CMemberFunction::DefaultParamsToScope", trace::kStep,
                  [&] { return m_code.DefaultParamsToScope(scope, name); });
}

itp::CVariable CMemberFunction::CheckBodyTypes(itp::CScopeBase* scope, const std::string& name,
                                               int32_t offset, bool* ok)
{
    return Traced("CMemberFunction::CheckBodyTypes", trace::kStep,
                  [&] { return m_code.CheckBodyTypes(scope, name, offset, ok); });
}

void CMemberFunction::CheckReturntype(const itp::CVariable& result, int32_t offset,
                                      const std::string& name)
{
    Traced("CMemberFunction::CheckReturntype", trace::kStep,
           [&] { m_code.CheckReturntype(result, false, offset, name); });
}

bool CMemberFunction::CheckTypes(itp::CScopeBase* scope)
{
    return Traced("CMemberFunction::CheckTypes", trace::kStep, [&] {
        if (m_checked) return true;
        const std::string name = GetName();
        // The parameters must be in the scope before the body is checked, as the body may use
        // them. A failure here leaves `m_checked` false, so the next call starts over.
        if (!DefaultParamsToScope(scope, name)) return false;
        bool ok = true;
        const itp::CVariable result = CheckBodyTypes(scope, name, 0, &ok);
        // The result type is compared only if the body passed. CheckReturntype gives nothing back,
        // so `m_checked` reflects the body check alone.
        if (ok) CheckReturntype(result, 0, name);
        m_checked = ok;
        return false;
    });
}

itp::CVariable CMemberFunction::GetReturntype()
{
    return Traced("CMemberFunction::GetReturntype", trace::kMethod, [&] {
        if (!m_code.GetMachine()) return itp::CVariable();
        const uint8_t type = m_code.GetMachine()->GetReturntype();
        // Codes 0 and 1 both end here with an undefined variable; any other code, say 2, goes on
        // to the machine's return variable.
        if (type == kNoReturntype || type == kVoidReturntype) return itp::CVariable();
        return m_code.GetMachine()->GetReturnVar();
    });
}

itp::CVariable CMemberFunction::Execute(itp::CScopeBase* scope)
{
    return Traced("CMemberFunction::Execute", trace::kStep, [&] {
        // Tests only that a machine exists, not `m_parsed`, so parsing first is up to the caller.
        if (!m_code.GetMachine()) return itp::CVariable();
        return m_code.GetMachine()->Execute(scope);
    });
}

void CMemberFunction::CheckParamTypes(itp::CScopeBase* scope, CMVMachine* callerMachine,
                                      const std::string& ruleName, int32_t position)
{
    Traced("CMemberFunction::CheckParamTypes", trace::kMethod, [&] {
        // Depends on the code holder, where GetReturntype and Execute depend on the machine. No
        // result is returned, so the caller cannot tell from this call whether the arguments
        // matched.
        if (CMemberFunctionImpl* holder = m_code.GetCodeHolder())
            holder->CheckParamTypes(scope, callerMachine, ruleName, position);
    });
}
