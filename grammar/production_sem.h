// `CProduction_SEM`: a semantic action, script code written between the
// symbols of a rule; its text is the node's element text.
//
// It reads no token: for the analysis it is nullable, and final so, from the
// start. An action that is the first node of an alternative that can be
// empty is marked so by the alternatives node's analysis.
// Ownership: it owns its code pieces and its machine.
#pragma once

#include <exception>
#include <string>

#include "foundation/trace.h"
#include "grammar/production.h"
#include "interpreter/expression.h"
#include "interpreter/machine.h"
#include "interpreter/mv_mverror.h"

class CMemberFunctionImpl;

class CProduction_SEM : public CProduction {
public:
    CProduction_SEM(int32_t position, CProduction_LINK* head, const std::string& action);

    ~CProduction_SEM() override;
    // Nullable and final; then the rest of the chain.
    void ResetToDefault() override;
    bool IsEmptyAlternative() const override;
    void SetIsEmptyAlternative(bool value) override;
    void Reset(bool resetSymbol) override;
    // Nullable and final; the graph is nullable exactly when the rest is.
    bool CompNullableNode(bool& changed) override;
    bool CompNullableGraph(bool& changed) override;
    // With every bit (`ready::kAll`) the node's own defaults come back.
    void ResetIsReady(uint16_t mask) override;
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    // Checks a returned value's type against the production's declared type.
    void CheckReturntype(uint8_t returnType, const itp::CVariable& value, int32_t position,
                         const std::string& rulename);
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

private:
    friend class CTableRun;  // runs the action's step

    // Runs the action's code; an interpreter error leaves with the action's
    // place in the production's rule text.
    itp::CVariable ExecuteAction(itp::CScopeBase* scope);
    // The same with `machine`, the action's code as the run table holds it.
    // Inline, and always so: the run table's loop calls it at every action
    // step, and the error's placing stays out of line.
    [[gnu::always_inline]] itp::CVariable ExecuteAction(CMVMachine& machine, itp::CScopeBase* scope)
    {
        try {
            // While `Execute` writes no trace line, the parsed tree is
            // evaluated here, as `Execute` would, without its call.
            itp::CExpression* tree = machine.ParsedTree();
            if (!tree || trace::kQuery > TraceLevel) return machine.Execute(scope);
            return EvaluateParsed(*tree, scope);
        } catch (itp::CICppError& error) {
            PlaceError(error);
            throw;
        }
    }
    // The tree's value, with the error line `Execute` writes as an error
    // passes it.
    [[gnu::always_inline]] static itp::CVariable EvaluateParsed(itp::CExpression& tree,
                                                                itp::CScopeBase* scope)
    {
        try {
            return tree.Eval(scope);
        } catch (const std::exception& e) {
            LogError(CMVMachine::kExecuteName, "", e.what());
            throw;
        } catch (...) {
            LogError(CMVMachine::kExecuteName, "", UnknownErrorText());
            throw;
        }
    }
    // Gives an interpreter error of the action's code the action's place in
    // the production's rule text, so that a host can show the action's line.
    void PlaceError(itp::CICppError& error) const;

    CMemberFunctionImpl* m_pActionCode = nullptr;  // owned; made when the action is parsed
    bool m_bIsEmptyAlternative = false;            // first node of an alternative that can be empty
};
