// `itp::CValueBase`: the base of every interpreter value, shared with the
// interpreter plug-in.
//
// A value is always made on the heap and owned jointly by the `CVariable`
// handles bound to it: its reference count is the number of handles (0 when
// constructed, also for a `Clone`), and the handle that brings it back to 0
// deletes it through the virtual destructor, in whichever library that
// handle lives. The order of the 57 virtual operations and the count field
// are an interface with the separately built plug-in and never change.
// Every operation that has a default either answers trivially or raises an
// interpreter error naming the operation and the value's type, so a value kind
// overrides exactly what it supports and every other use reads as a message.
// The engine itself derives only `CUndefined` and `CValueBoolConst`
// (enginevalues.h). Values are used on one thread; the count is no atomic.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/export.h"

namespace itp {

class CScopeBase;
class CVariable;
class DebugInfoSink;

class KIV_EXPORT CValueBase {
public:
    CValueBase();
    // A copy is a new value: it starts unshared, with count 0.
    CValueBase(const CValueBase& other);
    CValueBase& operator=(const CValueBase&) = delete;

    // The virtual operations, in the order the plug-in relies on.
    /*  1 */ virtual ~CValueBase();
    /*  2 */ virtual CValueBase* Clone() const = 0;
    /*  3 */ virtual uint8_t GetType() const = 0;
    /*  4 */ virtual CVariable ParamEnd(CScopeBase* scope);
    /*  5 */ virtual CVariable ParamEnd(CScopeBase* scope, std::vector<CVariable>& parameters);
    /*  6 */ virtual std::string AsString() const;
    /*  7 */ virtual int32_t AsInteger() const;
    /*  8 */ virtual uint32_t AsUnsignedInt() const;
    /*  9 */ virtual double AsDouble() const;
    /* 10 */ virtual bool AsBoolean() const;
    /* 11 */ virtual void GetDebugInfo(DebugInfoSink& sink) const;
    /* 12 */ virtual CVariable Lookup(const std::string& member, bool flag);
    /* 13 */ virtual bool IsModifying(int32_t operation) const;
    /* 14 */ virtual CVariable Subscript(const CVariable& index, bool flag);
    /* 15 */ virtual CVariable Call(CScopeBase* scope, std::vector<CVariable>& arguments);
    /* 16 */ virtual CVariable CheckCall(CScopeBase* scope, std::vector<CVariable>& arguments);
    /* 17 */ virtual CVariable OperatorUnaryPlus();
    /* 18 */ virtual CVariable OperatorUnaryMinus();
    /* 19 */ virtual CVariable OperatorUnaryLogNot();
    /* 20 */ virtual CVariable OperatorUnaryBinNot();
    /* 21 */ virtual CVariable OperatorIncrPre();
    /* 22 */ virtual CVariable OperatorIncrPost();
    /* 23 */ virtual CVariable OperatorDecrPre();
    /* 24 */ virtual CVariable OperatorDecrPost();
    /* 25 */ virtual CVariable OperatorAssign(const CVariable& other);
    /* 26 */ virtual CVariable OperatorInit(const CVariable& other);
    /* 27 */ virtual CVariable OperatorInit(const CVariable& other, bool flag);
    /* 28 */ virtual CVariable OperatorExclusiveOr(const CVariable& other);
    /* 29 */ virtual CVariable OperatorInclusiveOr(const CVariable& other);
    /* 30 */ virtual CVariable OperatorAnd(const CVariable& other);
    /* 31 */ virtual CVariable OperatorLeftShift(const CVariable& other);
    /* 32 */ virtual CVariable OperatorRightShift(const CVariable& other);
    /* 33 */ virtual CVariable OperatorPlusAssign(const CVariable& other);
    /* 34 */ virtual CVariable OperatorMinusAssign(const CVariable& other);
    /* 35 */ virtual CVariable OperatorMultiplyAssign(const CVariable& other);
    /* 36 */ virtual CVariable OperatorDivideAssign(const CVariable& other);
    /* 37 */ virtual CVariable OperatorModuloAssign(const CVariable& other);
    /* 38 */ virtual CVariable OperatorExclusiveOrAssign(const CVariable& other);
    /* 39 */ virtual CVariable OperatorInclusiveOrAssign(const CVariable& other);
    /* 40 */ virtual CVariable OperatorAndAssign(const CVariable& other);
    /* 41 */ virtual CVariable OperatorLShiftAssign(const CVariable& other);
    /* 42 */ virtual CVariable OperatorRShiftAssign(const CVariable& other);
    /* 43 */ virtual CVariable OperatorPlus(const CVariable& other);
    /* 44 */ virtual CVariable OperatorMinus(const CVariable& other);
    /* 45 */ virtual CVariable OperatorMultiply(const CVariable& other);
    /* 46 */ virtual CVariable OperatorDivide(const CVariable& other);
    /* 47 */ virtual CVariable OperatorModulo(const CVariable& other);
    /* 48 */ virtual CVariable OperatorLogOr(const CVariable& other);
    /* 49 */ virtual CVariable OperatorLogAnd(const CVariable& other);
    /* 50 */ virtual CVariable OperatorEqual(const CVariable& other);
    /* 51 */ virtual CVariable OperatorNotEqual(const CVariable& other);
    /* 52 */ virtual CVariable OperatorLess(const CVariable& other);
    /* 53 */ virtual CVariable OperatorGreater(const CVariable& other);
    /* 54 */ virtual CVariable OperatorGreaterEqual(const CVariable& other);
    /* 55 */ virtual CVariable OperatorLessEqual(const CVariable& other);
    /* 56 */ virtual std::ostream& operator<<(std::ostream& out);
    /* 57 */ virtual std::wostream& operator<<(std::wostream& out);

    // The number of handles bound to this value.
    int32_t GetRefCount() const { return m_refCount; }

protected:
    // Raise interpreter error 25 or 22 for `operation` on this value (and
    // `other`); the defaults use them, and so may the plug-in's value kinds.
    [[noreturn]] void RaiseOnValue(const char* operation) const;
    [[noreturn]] void RaiseOnOperands(const char* operation, const CVariable& other) const;

private:
    friend class CVariable;  // binds and releases handles
    int32_t m_refCount;      // handles bound to this value
};

}  // namespace itp
