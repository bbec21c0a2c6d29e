/*
 * Binds the arguments of a call to declared parameters in fresh local scopes, and supplies the
 * variable for the result. Declarations must be parsed before a counted argument list, since the
 * count check compares the two. Arguments live in the base's `m_trees`, which `Parse` empties, so
 * the code has to be parsed before them. In a run, `ParamsToNewScope` evaluates the arguments in
 * the caller's scope and stacks a new scope holding them; each success needs one `PopScope`.
 * Declarations and scopes share a block made on demand, which `ParamDecls` and `ScopeDepth` can
 * read while it is null.
 */
#include "interpreter/machinecallable.h"

#include <ostream>

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/expression.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/plugin_interpreter.h"
#include "interpreter/restextscpp.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "persistence/printindent.h"

namespace {

constexpr const char* kTrimmed = " \t\r\n";
constexpr const char* kArgumentSeparator = ", ";
constexpr const char* kNoClassScope = "class scope is null";
constexpr int32_t kCheckFlag = 0;  // the flag the engine passes to CheckTypes

// Indentation of printed argument expressions.
constexpr int32_t kPrintIndentation = 0;
constexpr char kPrintFill = ' ';
constexpr int32_t kPrintStep = 1;

// A new machine has the type Undefined, and parsing an empty return type makes it Void. In both
// cases no value comes back, so callers ask here instead of testing for one code.
bool IsVoidLike(uint8_t type)
{
    return type == itp::Code(itp::ETypeCode::Undefined) || type == itp::Code(itp::ETypeCode::Void);
}

}  // namespace

CMVMachineCallable::CMVMachineCallable()
    : m_returnType(itp::Code(itp::ETypeCode::Undefined)),
      m_isConstMethod(false),
      m_isConstType(false),
      m_isReference(false)
{
    Traced("CMVMachineCallable::CMVMachineCallable", trace::kQuery, [] {});
}

CMVMachineCallable::~CMVMachineCallable()
{
    TraceEnter("CMVMachineCallable::~CMVMachineCallable", "", trace::kQuery);
    // Without the block there are no declarations or scopes to release; the argument trees are
    // left to the base destructor.
    if (!m_parameters) return;
    // Innermost first does not matter: no scope deletes another.
    m_parameters->scopes.clear();
    // The declarations are raw pointers, so destroying the block alone would leak them, while the
    // scopes would be deleted by their `unique_ptr`s.
    DeleteTrees(m_parameters->decls);
}

const std::vector<itp::CExpression*>& CMVMachineCallable::ParamDecls() const
{
    // The result is a reference, so the empty list must outlive the call. One static list serves
    // all machines, and being const it stays empty.
    static const std::vector<itp::CExpression*> kNone;
    return m_parameters ? m_parameters->decls : kNone;
}

CMVMachineCallable::SParameters& CMVMachineCallable::Parameters()
{
    // Allocates on first use, so code that only reads should go through `ParamDecls` or
    // `ScopeDepth` and leave a machine without parameters small.
    if (!m_parameters) m_parameters = std::make_unique<SParameters>();
    return *m_parameters;
}

itp::CScopeLocal* CMVMachineCallable::PopScope()
{
    return Traced("CMVMachineCallable::PopScope", trace::kMethod, [&]() -> itp::CScopeLocal* {
        // Also covers a block that was never made, so `m_parameters` can be dereferenced below.
        if (ScopeDepth() == 0) return nullptr;
        auto& scopes = m_parameters->scopes;
        scopes.pop_back();
        // With two calls in progress the first pop answers the outer call's scope and the second
        // answers null, although it deleted a scope too. Null therefore means that the stack is
        // empty now, not that nothing was popped.
        return scopes.empty() ? nullptr : scopes.back().get();
    });
}

void CMVMachineCallable::PopAllScopes()
{
    Traced("CMVMachineCallable::PopAllScopes", trace::kMethod, [&] {
        // The condition does all the work. Null arrives together with the last deletion, or at
        // once if the stack was empty.
        while (PopScope() != nullptr) {
        }
    });
}

std::string CMVMachineCallable::CountedCallee(const std::string& callee) const
{
    // For callee `f` with two parameters and three arguments this gives "f (2 expected, 3 given)".
    // A name set with `SetCallee` wins over the one passed in.
    return (m_callee.Empty() ? callee : m_callee.Str()) + " (" +
           std::to_string(ParamDecls().size()) + " expected, " + std::to_string(m_trees.size()) +
           " given)";
}

void CMVMachineCallable::ParseParamDecls(const std::string& text, CItp_PStatePlugin* oracle)
{
    Traced("CMVMachineCallable::ParseParamDecls", trace::kQuery, [&] {
        // Comes before the text is looked at, so an empty text removes the parameters of an
        // earlier parse.
        if (m_parameters) DeleteTrees(m_parameters->decls);
        const std::string trimmed = utl::TrimCopy(text, kTrimmed);
        // A text of blanks and line ends trims to nothing, and then neither the block is made nor
        // an interpreter needed.
        if (!trimmed.empty()) Interpreter().ParseParamDecls(trimmed, Parameters().decls, oracle);
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): text then callee, as the call reads
void CMVMachineCallable::ParseParamExprs(const std::string& text, const std::string& callee,
                                         bool checkCount, CItp_PStatePlugin* oracle)
{
    Traced("CMVMachineCallable::ParseParamExprs", trace::kQuery, [&] {
        // No parsed flag guards this method, unlike `Parse`: each call throws the old arguments
        // away and parses anew.
        DeleteTrees(m_trees);
        if (!text.empty()) Interpreter().ParseParamExprs(text, m_trees, oracle);
        // Pass true for `checkCount` only when the declarations are already parsed. With false a
        // mismatch stays unnoticed until `CheckParamTypes`, which always compares the counts.
        if (checkCount && m_trees.size() != ParamDecls().size())
            itp::ThrowICppError(restextscpp::kWrongArgumentCount, 0, CountedCallee(callee), "");
    });
}

void CMVMachineCallable::ParseReturntypeDecls(const std::string& text, CItp_PStatePlugin* oracle)
{
    Traced("CMVMachineCallable::ParseReturntypeDecls", trace::kQuery, [&] {
        // From here on the type is declared as void and no longer the Undefined set by the
        // constructor. No interpreter is needed for this.
        if (text.empty())
            m_returnType = itp::Code(itp::ETypeCode::Void);
        else
            m_returnType =
                Interpreter().ParseReturntypeDecls(text, m_isConstType, m_isReference, oracle);
    });
}

itp::CScopeBase* CMVMachineCallable::CheckParamTypes(itp::CScopeBase* scope,
                                                     const std::string& callee)
{
    return Traced("CMVMachineCallable::CheckParamTypes", trace::kQuery, [&] {
        // Arguments belong to the caller, so they are checked in its scope, and before their types
        // are read below. Surplus arguments are checked as well.
        for (itp::CExpression* argument : m_trees) argument->CheckTypes(scope, kCheckFlag);
        // The declarations are checked in this block, which keeps what they add out of the
        // caller's scope.
        itp::CScopeBlock block(scope);  // for this check only
        const std::vector<itp::CExpression*>& decls = ParamDecls();
        // Stops at the end of the shorter list, so a conversion error is raised ahead of a count
        // error. With two parameters and three arguments both pairs are compared first, and only
        // then does the count fail.
        for (std::size_t i = 0; i < decls.size() && i < m_trees.size(); ++i) {
            decls[i]->CheckTypes(&block, kCheckFlag);
            const uint8_t from = m_trees[i]->GetType();
            const uint8_t to = decls[i]->GetType();
            // The direction matters: the argument's type must convert to the parameter's, not the
            // other way round.
            if (!itp::IsConvertible(from, to))
                itp::ThrowICppError(restextscpp::kCannotConvert, 0, itp::TypeName(from),
                                    itp::TypeName(to));
        }
        if (m_trees.size() != decls.size())
            itp::ThrowICppError(restextscpp::kWrongArgumentCount, 0, CountedCallee(callee), "");
        // Reached only if no check threw. The scope answered is the caller's own, since `block`
        // ends with this call.
        m_checked = true;
        return scope;
    });
}

itp::CVariable CMVMachineCallable::CheckReturntype(itp::CScopeBase*)
{
    return Traced("CMVMachineCallable::CheckReturntype", trace::kQuery, [&] {
        // Code without a result gets a default variable, so this case works without a bound
        // interpreter.
        if (IsVoidLike(m_returnType)) return itp::CVariable();
        return Interpreter().GetReturnVar(m_returnType, false, true);
    });
}

itp::CScopeBase* CMVMachineCallable::ExecuteDeclaration(const std::string& name,
                                                        itp::CScopeBase* scope)
{
    return Traced("CMVMachineCallable::ExecuteDeclaration", trace::kQuery, [&] {
        // Has no fallback while unbound: `Interpreter()` raises the internal error, whereas the
        // three definitions that follow hand the scope back unchanged.
        return Interpreter().ExecuteDeclaration(name, m_returnType, nullptr, scope);
    });
}

itp::CScopeBase* CMVMachineCallable::ExecuteFuncdef(const std::string& name, itp::CScopeBase* scope)
{
    return Traced("CMVMachineCallable::ExecuteFuncdef", trace::kQuery, [&] {
        if (!HasInterpreter()) return scope;
        return Interpreter().ExecuteFuncdef(name, m_returnType, ParamDecls(), m_tree, scope);
    });
}

itp::CScopeBase* CMVMachineCallable::ExecuteProddef(const std::string& name,
                                                    itp::CExprProdAbs* production,
                                                    itp::CScopeBase* scope)
{
    return Traced("CMVMachineCallable::ExecuteProddef", trace::kQuery, [&] {
        if (!HasInterpreter()) return scope;
        // The body handed over is `production`; `ExecuteFuncdef` passes the machine's own `m_tree`
        // in that place.
        return Interpreter().ExecuteProddef(name, m_returnType, ParamDecls(), production, scope);
    });
}

itp::CScopeBase* CMVMachineCallable::ExecuteFunTableInit(const std::string& name,
                                                         itp::CScopeBase* scope)
{
    return Traced("CMVMachineCallable::ExecuteFunTableInit", trace::kQuery, [&] {
        if (!HasInterpreter()) return scope;
        return Interpreter().ExecuteFunTableInit(name, m_returnType, ParamDecls(), m_tree, scope);
    });
}

itp::CScopeBase* CMVMachineCallable::ParamsToNewScope(itp::CScopeBase* scope)
{
    return Traced("CMVMachineCallable::ParamsToNewScope", trace::kQuery, [&] {
        itp::CScopeBase* classScope = Interpreter().GetClassScope();
        // Tested before the push, so this error leaves the stack as it was.
        if (classScope == nullptr) throw CWhatErrorInternal(kNoClassScope);
        auto& scopes = Parameters().scopes;
        // The parent is the class scope and not `scope`, so the called code does not run inside
        // the caller's local scope.
        scopes.push_back(std::make_unique<itp::CScopeLocal>(classScope));
        // Points to the scope itself and not into the vector, so it stays valid if the vector
        // grows while the arguments are evaluated.
        itp::CScopeLocal* local = scopes.back().get();
        // A failed argument leaves no half-made scope behind: the caller
        // pops only the scopes this answers.
        try {
            std::vector<itp::CVariable> values;
            // Evaluated in the caller's scope: for a call `f(x)` whose parameter is also named
            // `x`, the `x` read here is the caller's.
            EvalParamExprs(scope, values);
            ParamsToScope(local, values);
        } catch (...) {
            scopes.pop_back();
            throw;
        }
        return static_cast<itp::CScopeBase*>(local);
    });
}

void CMVMachineCallable::EvalParamExprs(itp::CScopeBase* scope, std::vector<itp::CVariable>& values)
{
    Traced("CMVMachineCallable::EvalParamExprs", trace::kMethod, [&] {
        // Runs from left to right, so values line up with the declarations by position. As they
        // are appended, a call's list has to start empty.
        for (itp::CExpression* argument : m_trees) values.push_back(argument->Eval(scope));
    });
}

void CMVMachineCallable::ParamsToScope(itp::CScopeLocal* scope,
                                       const std::vector<itp::CVariable>& values)
{
    Traced("CMVMachineCallable::ParamsToScope", trace::kMethod,
           [&] { Interpreter().ParamsToScope(scope, ParamDecls(), values); });
}

void CMVMachineCallable::DefaultParamsToScope(itp::CScopeBase* scope)
{
    Traced("CMVMachineCallable::DefaultParamsToScope", trace::kMethod, [&] {
        for (itp::CExpression* declaration : ParamDecls()) {
            // The check is run for its effect on `scope` too; the type it answers serves only to
            // refuse an mstrfun parameter. Parameters ahead of the refused one have been handled
            // by then.
            if (declaration->CheckTypes(scope, kCheckFlag).GetValType() ==
                itp::Code(itp::ETypeCode::MStrFun))
                itp::ThrowICppError(restextscpp::kMstrfunParameter, 0, "", "");
        }
    });
}

void CMVMachineCallable::DefaultParamValuesToScope(itp::CScopeBase* scope)
{
    Traced("CMVMachineCallable::DefaultParamValuesToScope", trace::kMethod, [&] {
        for (itp::CExpression* declaration : ParamDecls()) {
            // Each parameter is declared and given its value before the next one is looked at, so
            // a later default is evaluated when the earlier parameters already hold theirs.
            const itp::CVariable declared = declaration->CheckTypes(scope, kCheckFlag);
            // Stands before the evaluation, so the default of a refused parameter is never
            // computed.
            if (declared.GetValType() == itp::Code(itp::ETypeCode::MStrFun))
                itp::ThrowICppError(restextscpp::kMstrfunParameter, 0, "", "");
            // The declared variable shares its value with the scope's member.
            (void)declared.OperatorInit(declaration->Eval(scope));
        }
    });
}

itp::CVariable CMVMachineCallable::GetReturnVar()
{
    return Traced("CMVMachineCallable::GetReturnVar", trace::kMethod, [&] {
        // Void-like types go to the interpreter as well, unlike in `CheckReturntype`, so one must
        // be bound in every case.
        return Interpreter().GetReturnVar(m_returnType, false, IsVoidLike(m_returnType));
    });
}

uint8_t CMVMachineCallable::GetReturntype()
{
    return Traced("CMVMachineCallable::GetReturntype", trace::kMethod,
                  [&] { return m_returnType; });
}

void CMVMachineCallable::SetReturntype(uint8_t type)
{
    // Replaces the type code only; the const and reference flags keep what the last parsed return
    // type gave them.
    Traced("CMVMachineCallable::SetReturntype", trace::kMethod, [&] { m_returnType = type; });
}

bool CMVMachineCallable::GetIsConstMethod()
{
    return Traced("CMVMachineCallable::GetIsConstMethod", trace::kMethod,
                  [&] { return m_isConstMethod; });
}

bool CMVMachineCallable::GetIsConstType()
{
    // False until a non-empty return type has been parsed, as no setter exists for this flag.
    return Traced("CMVMachineCallable::GetIsConstType", trace::kMethod,
                  [&] { return m_isConstType; });
}

void CMVMachineCallable::SetIsConstMethod(bool isConstMethod)
{
    // Set by the owner of the machine; parsing a return type does not touch it.
    Traced("CMVMachineCallable::SetIsConstMethod", trace::kMethod,
           [&] { m_isConstMethod = isConstMethod; });
}

bool CMVMachineCallable::GetIsReference()
{
    return Traced("CMVMachineCallable::GetIsReference", trace::kMethod,
                  [&] { return m_isReference; });
}

void CMVMachineCallable::PrintParamExpr(int32_t a, std::ostream& out, int32_t, int32_t b)
{
    Traced("CMVMachineCallable::PrintParamExpr", trace::kMethod, [&] {
        SPrintIndent indent(kPrintIndentation, kPrintFill, kPrintStep);
        for (std::size_t i = 0; i < m_trees.size(); ++i) {
            // Written ahead of each argument but the first, so three arguments get two separators
            // and a single one gets none. Enclosing parentheses are left to the caller.
            if (i > 0) out << kArgumentSeparator;
            m_trees[i]->Print(a, out, indent, b);
        }
    });
}
