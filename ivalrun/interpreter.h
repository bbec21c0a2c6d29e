// `CIvalInterpreter`: the script interpreter plug-in object that
// `plugin_init` hands to the engine; it reports version 1.7.5 and answers
// every operation of `CPlugin_Interpreter` the engine calls.
//
// Invariants: every tree it returns belongs to the caller; the class scope
// it hands out stays its own for the object's lifetime; `InitInterpreter`
// drops every definition (and so every value that borrows the engine's
// trees) before the engine defines the elements of a new start scope.
// The parse, check and run pipeline is described in syntax.h.
// Ownership: owned by the engine's plug-in manager, deleted before the
// library is unloaded.
// Not for the engine's own use: the engine reaches it through CMVMachine.
#pragma once

#include "interpreter/plugin_interpreter.h"
#include "ivalrun/core.h"
#include "persistence/engineversion.h"

namespace ival {

class CIvalInterpreter final : public CPlugin_Interpreter {
public:
    // The engine accepts only a plug-in of its own version.
    static constexpr int kVersionMajor = engine_version::kMajor;
    static constexpr int kVersionMinor = engine_version::kMinor;
    static constexpr int kVersionRelease = engine_version::kRelease;
    static constexpr int kVersionBuild = 0;

    CIvalInterpreter();
    ~CIvalInterpreter() override;

    int GetVersionMajor() const override { return kVersionMajor; }
    int GetVersionMinor() const override { return kVersionMinor; }
    int GetVersionRelease() const override { return kVersionRelease; }
    int GetVersionBuild() const override { return kVersionBuild; }

    void Init(int32_t language, ContinueFn continueFn) override;
    bool InitDynamicScanner(CItp_PStatePlugin* oracle) override;
    itp::CExpression* Parse(const std::string& code, CItp_PStatePlugin* oracle) override;
    itp::CExpression* ParseExpression(const std::string& text, CItp_PStatePlugin* oracle) override;
    void InitInterpreter() override;
    void ParseParamExprs(const std::string& text, std::vector<itp::CExpression*>& trees,
                         CItp_PStatePlugin* oracle) override;
    void ParseParamDecls(const std::string& text, std::vector<itp::CExpression*>& trees,
                         CItp_PStatePlugin* oracle) override;
    uint8_t ParseReturntypeDecls(const std::string& text, bool& isConstType, bool& isReference,
                                 CItp_PStatePlugin* oracle) override;
    itp::CVariable CheckBodyTypes(itp::CExpression* tree, itp::CScopeBase* scope) override;
    itp::CVariable GetReturnVar(uint8_t type, bool flag, bool isVoidLike) override;
    itp::CScopeBase* GetClassScope() override;
    void SetState(morva::CMV_ParseStateAbs<char>* state) override;
    void SetState(const std::wstring& domDefaultLabel) override;
    void ParamsToScope(itp::CScopeLocal* scope, const std::vector<itp::CExpression*>& paramDecls,
                       const std::vector<itp::CVariable>& values) override;
    itp::CScopeBase* ExecuteDeclaration(const std::string& name, uint8_t type,
                                        const std::vector<itp::CExpression*>* paramDecls,
                                        itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteFuncdef(const std::string& name, uint8_t type,
                                    const std::vector<itp::CExpression*>& paramDecls,
                                    itp::CExpression* body, itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteProddef(const std::string& name, uint8_t type,
                                    const std::vector<itp::CExpression*>& paramDecls,
                                    itp::CExprProdAbs* production, itp::CScopeBase* scope) override;
    itp::CScopeBase* ExecuteFunTableInit(const std::string& name, uint8_t type,
                                         const std::vector<itp::CExpression*>& paramDecls,
                                         itp::CExpression* body, itp::CScopeBase* scope) override;

private:
    CInterpreterCore m_core;
    int32_t m_language = 0;  // the engine's message language (ELanguage value)
};

}  // namespace ival
