// `CMVMachine`: the engine's handle on one piece of script code (an action,
// a condition, a token action, a script element's body), and the process-wide
// binding to the interpreter plug-in.
//
// A machine is parsed once (a later parse does nothing until the parsed flag
// is cleared), type-checked, then executed any number of times. It knows
// nothing of the script language: it owns the plug-in's `itp::CExpression`
// trees (deleted through their virtual destructors) and uses them only
// through their virtual operations. The binding lives from the first
// successful `LoadInterpreter` to the end of the process (the plug-in manager
// owns the interpreter); while none is bound, an operation that needs it
// raises the internal error "Interpreter is not initialized".
// Callable code (parameters, return types, local scopes) is
// `CMVMachineCallable`; the operations only it fills in have neutral defaults
// here. Data flow of compiling and running script code: the compiler driver.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/itp_fwd.h"

class CPlugin_Interpreter;

// The library file of the interpreter plug-in, as the engine asks for it.
inline constexpr const char* kInterpreterLibrary = "kiv_ivalrun.dll";

class CMVMachine {
public:
    CMVMachine();
    CMVMachine(const CMVMachine&) = delete;
    CMVMachine& operator=(const CMVMachine&) = delete;

    // The virtual operations, in this order.
    /*  1 */ virtual ~CMVMachine();
    /*  2 */ virtual itp::CScopeLocal* PopScope();
    /*  3 */ virtual void PopAllScopes();
    /*  4 */ virtual void ParseParamDecls(const std::string& text, CItp_PStatePlugin* oracle);
    /*  5 */ virtual void ParseParamExprs(const std::string& text, const std::string& callee,
                                          bool checkCount, CItp_PStatePlugin* oracle);
    /*  6 */ virtual void ParseReturntypeDecls(const std::string& text, CItp_PStatePlugin* oracle);
    /*  7 */ virtual bool Parse(const std::string& code, CItp_PStatePlugin* oracle);
    // Parses the pieces at the second, fourth ... position into the list.
    /*  8 */ virtual bool Parse(const std::vector<std::string>& pieces, CItp_PStatePlugin* oracle);
    /*  9 */ virtual bool ParseExpression(const std::string& text, CItp_PStatePlugin* oracle);
    /* 10 */ virtual bool ExpectReturnFromNextNode();
    /* 11 */ virtual itp::CVariable CheckBodyTypes(itp::CScopeBase* scope);
    /* 12 */ virtual itp::CScopeBase* CheckParamTypes(itp::CScopeBase* scope,
                                                      const std::string& callee);
    /* 13 */ virtual itp::CVariable CheckReturntype(itp::CScopeBase* scope);
    /* 14 */ virtual itp::CVariable Execute(itp::CScopeBase* scope);
    /* 15 */ virtual itp::CScopeBase* ExecuteDeclaration(const std::string& name,
                                                         itp::CScopeBase* scope);
    /* 16 */ virtual itp::CScopeBase* ExecuteFuncdef(const std::string& name,
                                                     itp::CScopeBase* scope);
    /* 17 */ virtual itp::CScopeBase* ExecuteProddef(const std::string& name,
                                                     itp::CExprProdAbs* production,
                                                     itp::CScopeBase* scope);
    /* 18 */ virtual itp::CScopeBase* ExecuteFunTableInit(const std::string& name,
                                                          itp::CScopeBase* scope);
    /* 19 */ virtual itp::CVariable ExecuteReturn(itp::CScopeBase* scope,
                                                  const itp::CVariable& variable);
    /* 20 */ virtual itp::CVariable TypecheckReturn(itp::CScopeBase* scope,
                                                    const itp::CVariable& variable);
    /* 21 */ virtual itp::CScopeBase* ParamsToNewScope(itp::CScopeBase* scope);
    /* 22 */ virtual void DefaultParamsToScope(itp::CScopeBase* scope);
    /* 23 */ virtual itp::CVariable GetReturnVar();
    /* 24 */ virtual uint8_t GetReturntype();
    /* 25 */ virtual void SetReturntype(uint8_t type);
    /* 26 */ virtual bool GetIsConstMethod();
    /* 27 */ virtual bool GetIsConstType();
    /* 28 */ virtual void SetIsConstMethod(bool isConstMethod);
    /* 29 */ virtual bool GetIsReference();
    /* 30 */ virtual void PrintParamExpr(int32_t a, std::ostream& out, int32_t ignored, int32_t b);

    // Whether this code ends with an assignment that waits for the value of
    // the node after it. Without one, `ExecuteReturn` answers an undefined
    // value whatever it is handed, so a run may hand it nothing instead
    // (while no trace line of the hand-over is due). Learnt when the code is
    // parsed (a tree's pending assignment is fixed by its parse): a run asks
    // at every production call.
    bool AwaitsReturn() const { return m_awaitsReturn; }

    // The code's tree while it is parsed, else null: a run that executes
    // code at nearly every step evaluates it itself, as `Execute` does,
    // without the virtual call and its frame (see `CProduction_SEM`).
    itp::CExpression* ParsedTree() const { return m_parsed ? m_tree : nullptr; }
    // The name `Execute` writes its trace and error lines under.
    static constexpr const char* kExecuteName = "CMVMachine::Execute";

    // Owners mark code that needs no parsing as parsed; the production graph
    // clears both flags when it resets a node.
    void SetParsed(bool parsed);
    void SetChecked(bool checked);

    // Binds the interpreter plug-in (loaded once per process) and checks that
    // it reports `requiredVersion`; then hands it the message language and
    // `continueFn`, the binding application's continue function (null: the
    // plug-in never asks). `libraryFile` is the plug-in's library.
    static void LoadInterpreter(const std::string& requiredVersion,
                                const char* libraryFile = kInterpreterLibrary,
                                ContinueFn continueFn = nullptr);
    // The interpreter asks `continueFn` from now on, in the message language
    // it was bound with; nothing while unbound. An engine hands its
    // application's function with every start scope it makes, so that a run
    // never asks another application's host.
    static void HandContinueFunction(ContinueFn continueFn);
    // Re-initialises the interpreter for a new start scope; nothing while
    // unbound. Answers the number of this initialisation: one start scope
    // holds the interpreter until the next one is made, whichever engine or
    // application object makes it (the plug-in is one per process).
    static uint64_t InitInterpreter();
    // The number the last `InitInterpreter` answered; 0 before the first.
    static uint64_t InterpreterInitialisations();
    // False while unbound.
    static bool InitDynamicScanner(CItp_PStatePlugin* oracle);
    // Hands over the engine's run-time parse state.
    static void SetState(morva::CMV_ParseStateAbs<char>* state);
    // Hands over the project's DOM default label.
    static void SetState(const std::wstring& domDefaultLabel);
    // The interpreter's class scope; null while unbound.
    static itp::CScopeBase* StaticGetClassScope();

protected:
    // The bound interpreter; an internal error while none is bound.
    static CPlugin_Interpreter& Interpreter();
    // True while an interpreter is bound.
    static bool HasInterpreter();
    // Learns whether the tree just parsed (or none) ends with a pending
    // assignment, for `AwaitsReturn`.
    void LearnAwaitsReturn();
    // Deletes every tree of `trees` and empties it.
    static void DeleteTrees(std::vector<itp::CExpression*>& trees);

    itp::CExpression* m_tree;                // owned: the whole code text or expression
    std::vector<itp::CExpression*> m_trees;  // owned: interpreted pieces, or call arguments
    bool m_parsed;                           // the code has been parsed (or needs none)
    bool m_checked;                          // the types have been checked
    bool m_awaitsReturn = false;             // `m_tree` has a pending assignment
};
