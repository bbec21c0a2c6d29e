// `CPlugin_Interpreter`: the interface of the script-interpreter plug-in
// `kiv_ivalrun`, continuing the virtual operations of `CPlugin`.
//
// The engine never runs script code itself: it has code parsed into trees,
// bodies type-checked, return variables made and definitions executed through
// these operations. Their order is shared with the separately built plug-in,
// so it never changes; positions the engine does not call are kept as
// reserved operations that do nothing unless the plug-in gives them a meaning.
// Every tree returned or appended belongs to the caller (deleted through its
// virtual destructor); the class scope stays the plug-in's; the object itself
// belongs to the plug-in manager. Faults in script code are thrown as the
// runtime's parse errors or as `itp::CICppError`.
// No data of its own; the engine reaches it only through `CMVMachine`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/export.h"
#include "foundation/continuefunction.h"
#include "interpreter/itp_fwd.h"
#include "interpreter/plugin.h"

class KIV_EXPORT CPlugin_Interpreter : public CPlugin {
public:
    using CPlugin::CPlugin;
    ~CPlugin_Interpreter() override;

    // Positions after the seven of CPlugin, counted in the list of virtual operations.
    // 8: the message language (an ELanguage value) and the host's continue function.
    virtual void Init(int32_t language, ContinueFn continueFn) = 0;
    // 9
    virtual void ReservedOperation9();
    // 10: prepares the plug-in's dynamic scanner with the name oracle.
    virtual bool InitDynamicScanner(CItp_PStatePlugin* oracle) = 0;
    // 11: a new statement tree of the code text.
    virtual itp::CExpression* Parse(const std::string& code, CItp_PStatePlugin* oracle) = 0;
    // 12: a new expression tree of the text.
    virtual itp::CExpression* ParseExpression(const std::string& text,
                                              CItp_PStatePlugin* oracle) = 0;
    // 13: a fresh state for a new start scope.
    virtual void InitInterpreter() = 0;
    // 14, 15
    virtual void ReservedOperation14();
    virtual void ReservedOperation15();
    // 16: appends one tree per argument expression.
    virtual void ParseParamExprs(const std::string& text, std::vector<itp::CExpression*>& trees,
                                 CItp_PStatePlugin* oracle) = 0;
    // 17: appends one tree per parameter declaration.
    virtual void ParseParamDecls(const std::string& text, std::vector<itp::CExpression*>& trees,
                                 CItp_PStatePlugin* oracle) = 0;
    // 18: the type code of a return-type declaration; writes both flags.
    virtual uint8_t ParseReturntypeDecls(const std::string& text, bool& isConstType,
                                         bool& isReference, CItp_PStatePlugin* oracle) = 0;
    // 19: a variable of the body's type.
    virtual itp::CVariable CheckBodyTypes(itp::CExpression* tree, itp::CScopeBase* scope) = 0;
    // 20
    virtual void ReservedOperation20();
    // 21: a variable of the type; the engine passes false as `flag`.
    virtual itp::CVariable GetReturnVar(uint8_t type, bool flag, bool isVoidLike) = 0;
    // 22
    virtual void ReservedOperation22();
    // 23: the class scope at the top of every chain; never null.
    virtual itp::CScopeBase* GetClassScope() = 0;
    // 24, 25
    virtual void ReservedOperation24();
    virtual void ReservedOperation25();
    // 26: the engine's run-time parse state.
    virtual void SetState(morva::CMV_ParseStateAbs<char>* state) = 0;
    // 27: the DOM default label of the project.
    virtual void SetState(const std::wstring& domDefaultLabel) = 0;
    // 28
    virtual void ReservedOperation28();
    // 29: binds the values to the declared parameters in the local scope.
    virtual void ParamsToScope(itp::CScopeLocal* scope,
                               const std::vector<itp::CExpression*>& paramDecls,
                               const std::vector<itp::CVariable>& values) = 0;
    // 30: declares a variable; the engine passes null as `paramDecls`.
    virtual itp::CScopeBase* ExecuteDeclaration(const std::string& name, uint8_t type,
                                                const std::vector<itp::CExpression*>* paramDecls,
                                                itp::CScopeBase* scope) = 0;
    // 31: defines a function.
    virtual itp::CScopeBase* ExecuteFuncdef(const std::string& name, uint8_t type,
                                            const std::vector<itp::CExpression*>& paramDecls,
                                            itp::CExpression* body, itp::CScopeBase* scope) = 0;
    // 32: makes a production callable from script code.
    virtual itp::CScopeBase* ExecuteProddef(const std::string& name, uint8_t type,
                                            const std::vector<itp::CExpression*>& paramDecls,
                                            itp::CExprProdAbs* production,
                                            itp::CScopeBase* scope) = 0;
    // 33: defines the initialiser of a function table.
    virtual itp::CScopeBase* ExecuteFunTableInit(const std::string& name, uint8_t type,
                                                 const std::vector<itp::CExpression*>& paramDecls,
                                                 itp::CExpression* body,
                                                 itp::CScopeBase* scope) = 0;
};
