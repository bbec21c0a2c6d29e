// `CValueDefaults`: the base of the plug-in's value kinds, which answers
// every operation a kind does not support as the engine's `itp::CValueBase`
// does, through functions of this library.
//
// A value kind that left an operation to `itp::CValueBase` would carry, in
// its own virtual table, the address of the engine's function, and the
// loader would look every such slot up by name each time the plug-in is
// loaded: hundreds of look-ups across the value kinds. Overriding each
// operation once here leaves one reference per operation to the engine, and
// the kinds' tables point into this library. Each override calls the
// engine's default directly, so a kind answers and raises exactly as before.
// Not a value kind of its own: it has no type and makes no copies.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "interpreter/valuebase.h"
#include "interpreter/variable.h"

namespace itp {
class DebugInfoSink;
}

namespace ival {

class CValueDefaults : public itp::CValueBase {
public:
    itp::CVariable ParamEnd(itp::CScopeBase* scope) override;
    itp::CVariable ParamEnd(itp::CScopeBase* scope,
                            std::vector<itp::CVariable>& parameters) override;
    std::string AsString() const override;
    int32_t AsInteger() const override;
    uint32_t AsUnsignedInt() const override;
    double AsDouble() const override;
    bool AsBoolean() const override;
    void GetDebugInfo(itp::DebugInfoSink& sink) const override;
    itp::CVariable Lookup(const std::string& member, bool flag) override;
    bool IsModifying(int32_t operation) const override;
    itp::CVariable Subscript(const itp::CVariable& index, bool flag) override;
    itp::CVariable Call(itp::CScopeBase* scope, std::vector<itp::CVariable>& arguments) override;
    itp::CVariable CheckCall(itp::CScopeBase* scope,
                             std::vector<itp::CVariable>& arguments) override;
    itp::CVariable OperatorUnaryPlus() override;
    itp::CVariable OperatorUnaryMinus() override;
    itp::CVariable OperatorUnaryLogNot() override;
    itp::CVariable OperatorUnaryBinNot() override;
    itp::CVariable OperatorIncrPre() override;
    itp::CVariable OperatorIncrPost() override;
    itp::CVariable OperatorDecrPre() override;
    itp::CVariable OperatorDecrPost() override;
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other, bool flag) override;
    itp::CVariable OperatorExclusiveOr(const itp::CVariable& other) override;
    itp::CVariable OperatorInclusiveOr(const itp::CVariable& other) override;
    itp::CVariable OperatorAnd(const itp::CVariable& other) override;
    itp::CVariable OperatorLeftShift(const itp::CVariable& other) override;
    itp::CVariable OperatorRightShift(const itp::CVariable& other) override;
    itp::CVariable OperatorPlusAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorMinusAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorMultiplyAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorDivideAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorModuloAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorExclusiveOrAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInclusiveOrAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorAndAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorLShiftAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorRShiftAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorPlus(const itp::CVariable& other) override;
    itp::CVariable OperatorMinus(const itp::CVariable& other) override;
    itp::CVariable OperatorMultiply(const itp::CVariable& other) override;
    itp::CVariable OperatorDivide(const itp::CVariable& other) override;
    itp::CVariable OperatorModulo(const itp::CVariable& other) override;
    itp::CVariable OperatorLogOr(const itp::CVariable& other) override;
    itp::CVariable OperatorLogAnd(const itp::CVariable& other) override;
    itp::CVariable OperatorEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorNotEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorLess(const itp::CVariable& other) override;
    itp::CVariable OperatorGreater(const itp::CVariable& other) override;
    itp::CVariable OperatorGreaterEqual(const itp::CVariable& other) override;
    itp::CVariable OperatorLessEqual(const itp::CVariable& other) override;
    std::ostream& operator<<(std::ostream& out) override;
    std::wostream& operator<<(std::wostream& out) override;
};

}  // namespace ival
