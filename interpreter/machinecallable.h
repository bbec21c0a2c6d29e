// `CMVMachineCallable`: the machine of script code that takes parameters or
// returns a value (productions with parameters and their calls, token
// actions, script elements, member functions).
//
// Besides the code it owns the parsed parameter declarations, the parsed
// argument expressions of a call (the base's list of trees), the declared
// return type with its const and reference flags (the flags are written by
// the interpreter only), and a stack of local scopes, one per call in
// progress, innermost on top. A re-parse first deletes the trees of the
// previous one; scopes still on the stack are deleted with the machine.
// Errors in the code are interpreter errors (`itp::CICppError`): 72 for a
// wrong argument count, 18 for an argument that does not convert, 29 for an
// mstrfun parameter; trees already made stay in place.
// Not the call itself: the production graph evaluates arguments into a new
// scope here, runs the code, and pops the scope afterwards.
#pragma once

#include <memory>
#include <vector>

#include "foundation/compacttext.h"
#include "interpreter/machine.h"

class CMVMachineCallable : public CMVMachine {
public:
    CMVMachineCallable();
    ~CMVMachineCallable() override;

    // Deletes the top scope; the scope now on top, or null.
    itp::CScopeLocal* PopScope() override;
    void PopAllScopes() override;
    // Trims blanks, tabs and line ends; an empty rest declares nothing.
    void ParseParamDecls(const std::string& text, CItp_PStatePlugin* oracle) override;
    void ParseParamExprs(const std::string& text, const std::string& callee, bool checkCount,
                         CItp_PStatePlugin* oracle) override;
    // An empty text declares void.
    void ParseReturntypeDecls(const std::string& text, CItp_PStatePlugin* oracle) override;
    itp::CScopeBase* CheckParamTypes(itp::CScopeBase* scope, const std::string& callee) override;
    itp::CVariable CheckReturntype(itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteDeclaration(const std::string& name, itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteFuncdef(const std::string& name, itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteProddef(const std::string& name, itp::CExprProdAbs* production,
                                    itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteFunTableInit(const std::string& name, itp::CScopeBase* scope) override;
    // Pushes a new local scope under the class scope with the arguments bound.
    itp::CScopeBase* ParamsToNewScope(itp::CScopeBase* scope) override;
    void DefaultParamsToScope(itp::CScopeBase* scope) override;
    // As `DefaultParamsToScope`, and every parameter then holds its
    // declared default (a declaration without one keeps its type's
    // default): the parameters of a production a run starts at, which no
    // call gives values. Errors of the defaults pass to the caller.
    void DefaultParamValuesToScope(itp::CScopeBase* scope);
    itp::CVariable GetReturnVar() override;
    uint8_t GetReturntype() override;
    void SetReturntype(uint8_t type) override;
    bool GetIsConstMethod() override;
    bool GetIsConstType() override;
    void SetIsConstMethod(bool isConstMethod) override;
    bool GetIsReference() override;
    // The argument expressions, ", " between two of them.
    void PrintParamExpr(int32_t a, std::ostream& out, int32_t ignored, int32_t b) override;

    // Evaluates every argument expression in `scope`, appending to `values`.
    void EvalParamExprs(itp::CScopeBase* scope, std::vector<itp::CVariable>& values);
    // Binds `values` to the declared parameters in `scope` (the interpreter's work).
    void ParamsToScope(itp::CScopeLocal* scope, const std::vector<itp::CVariable>& values);
    // Neither argument expressions nor parameter declarations: the scope
    // `ParamsToNewScope` makes stays empty.
    bool BindsNothing() const { return m_trees.empty() && ParamDecls().empty(); }
    // The called production or function that a wrong number of arguments
    // names, when the caller's `callee` names the calling one instead.
    void SetCallee(const std::string& name) { m_callee = name; }

protected:
    // What a machine with parameters, or with a call in progress, holds
    // besides the rest; made when first needed: most calls of a large
    // grammar declare and pass nothing, and every call has a machine.
    struct SParameters {
        std::vector<itp::CExpression*> decls;                   // owned, one tree per parameter
        std::vector<std::unique_ptr<itp::CScopeLocal>> scopes;  // calls in progress, top last
    };

    // `callee` (or the callee set) with the counts of parameters and arguments.
    std::string CountedCallee(const std::string& callee) const;
    // The parameter declarations; an empty list while none were made.
    const std::vector<itp::CExpression*>& ParamDecls() const;
    // The number of calls in progress.
    std::size_t ScopeDepth() const { return m_parameters ? m_parameters->scopes.size() : 0; }
    SParameters& Parameters();

    // The narrow fields first: they fill the base's tail. Every call in a
    // grammar has a machine, so its size counts in a large one.
    uint8_t m_returnType;                       // declared type code; 1 for none
    bool m_isConstMethod;                       // the code is a const method
    bool m_isConstType;                         // written by the interpreter
    bool m_isReference;                         // written by the interpreter
    CCompactText m_callee;                      // named in count errors; empty: the caller's
    std::unique_ptr<SParameters> m_parameters;  // null until declarations or a call need it
};
