/*
 * Implements the two value kinds the engine creates itself, undefined and a boolean constant, and
 * a way to hand out the undefined one without an allocation per use. Callers reach both through
 * the CValueBase virtuals for the type code, the truth value and a new heap copy. The member
 * bodies, destructors apart, run as a lambda inside Traced, which passes the lambda's result back.
 */
#include "interpreter/enginevalues.h"

#include <ostream>

#include "foundation/trace.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/restextscpp.h"
#include "interpreter/variable.h"

namespace itp {

CUndefined::CUndefined()
{
    Traced("CUndefined::CUndefined", trace::kAccessor, [] {});
}

CUndefined::~CUndefined() = default;

CValueBase* CUndefined::Clone() const
{
    return Traced("CUndefined::Clone", trace::kMethod,
                  [] { return static_cast<CValueBase*>(new CUndefined()); });
}

uint8_t CUndefined::GetType() const
{
    return Traced("CUndefined::GetType", trace::kAccessor,
                  [] { return Code(ETypeCode::Undefined); });
}

bool CUndefined::AsBoolean() const
{
    return Traced("CUndefined::AsBoolean", trace::kMethod, [] { return false; });
}

std::ostream& CUndefined::operator<<(std::ostream&)
{
    // The return type is spelled out because the lambda has no return statement and would
    // otherwise yield void; ThrowICppError leaves by an exception, so no stream comes back.
    return Traced("CUndefined::operator<<", trace::kMethod, [&]() -> std::ostream& {
        ThrowICppError(restextscpp::kCannotWriteToOut, 0, TypeName(GetType()), "");
    });
}

std::wostream& CUndefined::operator<<(std::wostream&)
{
    return Traced("CUndefined::operator<<", trace::kMethod, [&]() -> std::wostream& {
        ThrowICppError(restextscpp::kCannotWriteToOut, 0, TypeName(GetType()), "");
    });
}

CValueBoolConst::CValueBoolConst(bool value) : m_value(value)
{
    Traced("CValueBoolConst::CValueBoolConst", trace::kAccessor, [] {});
}

CValueBoolConst::~CValueBoolConst() = default;

CValueBase* CValueBoolConst::Clone() const
{
    // Built from m_value and not by copy construction, so the clone takes over only the constant.
    return Traced("CValueBoolConst::Clone", trace::kMethod,
                  [&] { return static_cast<CValueBase*>(new CValueBoolConst(m_value)); });
}

uint8_t CValueBoolConst::GetType() const
{
    return Traced("CValueBoolConst::GetType", trace::kAccessor,
                  [] { return Code(ETypeCode::Bool); });
}

bool CValueBoolConst::AsBoolean() const
{
    return Traced("CValueBoolConst::AsBoolean", trace::kMethod, [&] { return m_value; });
}

CVariable SharedUndefined()
{
    // Made on a thread's first call and kept until that thread ends; later calls only bind another
    // handle to the same value.
    thread_local const CVariable undefined(new CUndefined(), false);
    return CVariable(undefined.GetValue(), false);
}

}  // namespace itp
