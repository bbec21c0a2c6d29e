// `itp::CVariable`: a handle on a shared, reference-counted interpreter
// value, with one byte each for type, const, return state and member.
//
// A variable always holds a value (never null). Copying shares the value and
// copies the four bytes; the handle that releases a value last deletes it, in
// whichever library it lives. Assignment takes the new value before it
// releases the old one, so assigning a variable to itself (or to a handle on
// the same value) never deletes anything. The type byte is fixed when the
// variable is made and changes only by assignment; `GetValType` asks the value.
// The field layout (value pointer, type, const, ret, member) and the order of
// the virtual operations are shared with the interpreter plug-in, which
// copies and destroys variables with its own code: they never change.
// Operations 3 to 52 forward to the value's operations of the same name.
// Not thread-safe: the count is a plain integer.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/export.h"
#include "interpreter/valuebase.h"

namespace itp {

class CScopeBase;
class CValueBase;
class DebugInfoSink;

class KIV_EXPORT CVariable {
public:
    // Holds a new undefined value; all four bytes 0.
    CVariable();
    // Binds `value` (made with new, or already shared); type is the value's
    // type. A null value is refused with an internal error.
    CVariable(CValueBase* value, bool isConst);
    CVariable(const CVariable& other);
    CVariable& operator=(const CVariable& other);

    void SetConst(bool isConst);
    void SetIsMember(bool isMember);
    bool GetIsMember() const;
    // The bound value's own type code, which may differ from the type byte.
    uint8_t GetValType() const;
    // 0 no value is returned, 1 on some paths, 2 on every path.
    uint8_t GetRet() const;

    // For the interpreter plug-in, which fills the bytes of its results.
    uint8_t GetType() const;
    bool GetIsConst() const;
    void SetRet(uint8_t ret);
    CValueBase* GetValue() const;

    // The virtual operations, in the order the plug-in relies on.
    /*  1 */ virtual ~CVariable();
    /*  2 */ virtual bool operator==(const CVariable& other) const;
    /*  3 */ virtual std::string AsString() const;
    /*  4 */ virtual int32_t AsInteger() const;
    /*  5 */ virtual uint32_t AsUnsignedInt() const;
    /*  6 */ virtual double AsDouble() const;
    /*  7 */ virtual bool AsBoolean() const;
    /*  8 */ virtual void GetDebugInfo(DebugInfoSink& sink) const;
    /*  9 */ virtual CVariable Lookup(const std::string& member, bool flag) const;
    /* 10 */ virtual bool IsModifying(int32_t operation) const;
    // With the flag set, the element is const when this variable is const
    // and a member when this variable is a member.
    /* 11 */ virtual CVariable Subscript(const CVariable& index, bool flag) const;
    /* 12 */ virtual CVariable Call(CScopeBase* scope, std::vector<CVariable>& arguments) const;
    /* 13 */ virtual CVariable CheckCall(CScopeBase* scope,
                                         std::vector<CVariable>& arguments) const;
    /* 14 */ virtual CVariable OperatorUnaryPlus() const;
    /* 15 */ virtual CVariable OperatorUnaryMinus() const;
    /* 16 */ virtual CVariable OperatorUnaryLogNot() const;
    /* 17 */ virtual CVariable OperatorUnaryBinNot() const;
    /* 18 */ virtual CVariable OperatorIncrPre() const;
    /* 19 */ virtual CVariable OperatorIncrPost() const;
    /* 20 */ virtual CVariable OperatorDecrPre() const;
    /* 21 */ virtual CVariable OperatorDecrPost() const;
    /* 22 */ virtual CVariable OperatorAssign(const CVariable& other) const;
    /* 23 */ virtual CVariable OperatorInit(const CVariable& other) const;
    /* 24 */ virtual CVariable OperatorInit(const CVariable& other, bool flag) const;
    /* 25 */ virtual CVariable OperatorExclusiveOr(const CVariable& other) const;
    /* 26 */ virtual CVariable OperatorInclusiveOr(const CVariable& other) const;
    /* 27 */ virtual CVariable OperatorAnd(const CVariable& other) const;
    /* 28 */ virtual CVariable OperatorLeftShift(const CVariable& other) const;
    /* 29 */ virtual CVariable OperatorRightShift(const CVariable& other) const;
    /* 30 */ virtual CVariable OperatorPlusAssign(const CVariable& other) const;
    /* 31 */ virtual CVariable OperatorMinusAssign(const CVariable& other) const;
    /* 32 */ virtual CVariable OperatorMultiplyAssign(const CVariable& other) const;
    /* 33 */ virtual CVariable OperatorDivideAssign(const CVariable& other) const;
    /* 34 */ virtual CVariable OperatorModuloAssign(const CVariable& other) const;
    /* 35 */ virtual CVariable OperatorExclusiveOrAssign(const CVariable& other) const;
    /* 36 */ virtual CVariable OperatorInclusiveOrAssign(const CVariable& other) const;
    /* 37 */ virtual CVariable OperatorAndAssign(const CVariable& other) const;
    /* 38 */ virtual CVariable OperatorLShiftAssign(const CVariable& other) const;
    /* 39 */ virtual CVariable OperatorRShiftAssign(const CVariable& other) const;
    /* 40 */ virtual CVariable OperatorPlus(const CVariable& other) const;
    /* 41 */ virtual CVariable OperatorMinus(const CVariable& other) const;
    /* 42 */ virtual CVariable OperatorMultiply(const CVariable& other) const;
    /* 43 */ virtual CVariable OperatorDivide(const CVariable& other) const;
    /* 44 */ virtual CVariable OperatorModulo(const CVariable& other) const;
    /* 45 */ virtual CVariable OperatorLogOr(const CVariable& other) const;
    /* 46 */ virtual CVariable OperatorLogAnd(const CVariable& other) const;
    /* 47 */ virtual CVariable OperatorEqual(const CVariable& other) const;
    /* 48 */ virtual CVariable OperatorNotEqual(const CVariable& other) const;
    /* 49 */ virtual CVariable OperatorLess(const CVariable& other) const;
    /* 50 */ virtual CVariable OperatorGreater(const CVariable& other) const;
    /* 51 */ virtual CVariable OperatorGreaterEqual(const CVariable& other) const;
    /* 52 */ virtual CVariable OperatorLessEqual(const CVariable& other) const;

private:
    // Lowers the value's count and deletes it when this was the last handle.
    void Release();
    // The trace level and line writer, reachable from the plug-in too: the
    // inline handle operations below write their trace lines through them.
    static const int32_t& s_traceLevel;
    static void TraceHandle(const char* name);

    CValueBase* m_value;  // shared, never null; deleted by the last handle
    uint8_t m_type;       // type code given when made (or assigned)
    bool m_const;         // the variable is constant
    uint8_t m_ret;        // return state: 0 none, 1 some paths, 2 every path
    bool m_member;        // the variable is a member (set by the plug-in)
};

// The trace level of the handle operations (the accessor level).
inline constexpr int32_t kHandleTraceLevel = 10;

// Copying and dropping a handle happen several times per script statement;
// kept inline so that each is a count change, not a call into the library.
inline CVariable::CVariable(const CVariable& other)
    : m_value(other.m_value),
      m_type(other.m_type),
      m_const(other.m_const),
      m_ret(other.m_ret),
      m_member(other.m_member)
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::CVariable");
    // Reference counted; the analyzer loses the count across the trace call.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
    ++m_value->m_refCount;
}

inline CVariable::~CVariable()
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::~CVariable");
    Release();
}

// The accessors are asked several times per script-function call, mostly
// from the plug-in: inline, each is a load or a store, and writes the same
// trace line the library's version wrote.
inline void CVariable::SetConst(bool isConst)
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::SetConst");
    m_const = isConst;
}

inline void CVariable::SetIsMember(bool isMember)
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::SetIsMember");
    m_member = isMember;
}

inline bool CVariable::GetIsMember() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetIsMember");
    return m_member;
}

inline uint8_t CVariable::GetValType() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetValType");
    assert(m_value != nullptr && "a variable always holds a value");
    // Reference counted; the analyzer loses the count across the trace call.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
    return m_value->GetType();
}

inline uint8_t CVariable::GetRet() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetRet");
    return m_ret;
}

inline uint8_t CVariable::GetType() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetType");
    return m_type;
}

inline bool CVariable::GetIsConst() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetIsConst");
    return m_const;
}

inline void CVariable::SetRet(uint8_t ret)
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::SetRet");
    m_ret = ret;
}

inline CValueBase* CVariable::GetValue() const
{
    if (kHandleTraceLevel > s_traceLevel) TraceHandle("CVariable::GetValue");
    assert(m_value != nullptr && "a variable always holds a value");
    // Reference counted; the analyzer loses the count across the trace call.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
    return m_value;
}

inline void CVariable::Release()
{
    // Reference counted; the analyzer loses the count across the trace call.
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference, clang-analyzer-cplusplus.NewDelete)
    if (m_value->m_refCount-- == 1) delete m_value;
    m_value = nullptr;
}

}  // namespace itp
