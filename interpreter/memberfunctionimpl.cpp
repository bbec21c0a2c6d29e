/*
 * Holds an element's script code in pieces made on demand, drives them through separation, parsing
 * and type checking, and turns recognised faults into entries of one shared diagnostic list. Text
 * enters through the Set or Separate methods; the piece parses then hand its interpreted part to
 * the caller's machine, and the checks question that machine afterwards. The piece parses share
 * one guard that classifies exceptions and maps positions back through the piece. The scope and
 * type checks carry handlers of their own, some of which file faults at other positions or pages.
 * Pieces must outlive the checks, since body errors are still mapped through the text piece.
 */
#include "interpreter/memberfunctionimpl.h"

#include "foundation/fault.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/interpreterfault.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/ruletextparser.h"
#include "interpreter/variable.h"
#include "runtime/message.h"

namespace {

// Element text indexes of the diagnostics.
constexpr int32_t kFieldText = 2;
constexpr int32_t kFieldConsequence = 3;
constexpr int32_t kFieldReturntype = 4;
constexpr int32_t kFieldParameters = 5;
// Pages with a fixed meaning: member functions, production nodes, and the
// page of engine failures outside the code.
constexpr uint8_t kPageMemberFunction = 1;
constexpr uint8_t kPageProductionNode = 5;
// Used by the scope and parameter checks for engine faults, through the AddError form that takes
// neither a position nor a field. Guarded and CheckBodyTypes keep the element's own page for such
// faults instead.
constexpr uint8_t kPageFailure = 25;
// Messages of the return-type checks.
constexpr int32_t kIncompatibleReturnTypes = 85;
constexpr int32_t kNoReturnTypeDeclared = 86;
// Reported by the machine overload of CheckReturntype; the type-code overload has no such check.
constexpr int32_t kNotReturnedOnEveryPath = 87;
// Return states of a checked result.
constexpr uint8_t kReturnsNothing = 0;
// Any other state lies between the two: a GetRet() of 1 is not enough for a declared type in the
// machine overload, yet it still counts as returning something when no type is declared.
constexpr uint8_t kReturnsOnEveryPath = 2;

// Undefined and Void are treated alike, on the declared side as "no return type" and on the
// returned side as "no value". A result whose type is undefined therefore raises no complaint
// about a missing declaration.
bool IsNoValueType(uint8_t type)
{
    return type == itp::Code(itp::ETypeCode::Undefined) || type == itp::Code(itp::ETypeCode::Void);
}

const std::string& InterpretedOf(const std::unique_ptr<CInternExternText>& piece)
{
    // The result is a reference, so the case without a piece needs an object that outlives the
    // call; a temporary string would dangle.
    static const std::string empty;
    return piece ? piece->GetInterpretableText() : empty;
}

// Returns by value, unlike InterpretedOf, because the case without a piece yields a temporary.
std::string ChosenOf(const std::unique_ptr<CInternExternText>& piece, bool interpretable)
{
    if (!piece) return std::string();
    return interpretable ? piece->GetInterpretableText() : piece->GetExportableText();
}

// A missing piece and a piece whose chosen part is empty give the same answer. A piece holding
// only exported text answers true for the exportable part and false for the interpretable one.
bool HasChosen(const std::unique_ptr<CInternExternText>& piece, bool interpretable)
{
    return piece && !ChosenOf(piece, interpretable).empty();
}

}  // namespace

// Option word then page, as the options are stored.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CMemberFunctionImpl::CMemberFunctionImpl(uint32_t optionWord, uint8_t page, CMVErrorData* errors)
    : m_options(optionWord), m_page(page), m_errors(errors)
{
    Traced("CMemberFunctionImpl::CMemberFunctionImpl", trace::kMethod, [&] {
        // The other methods dereference m_errors without a test and rely on this check. A throw
        // here leaves no object behind, so the destructor does not run.
        if (m_errors == nullptr) throw CWhatErrorInternal("code pieces without a diagnostic list");
    });
}

CMemberFunctionImpl::~CMemberFunctionImpl()
{
    TraceEnter("CMemberFunctionImpl::~CMemberFunctionImpl", "", trace::kMethod);
}

// Options, page and diagnostics already recorded stay as they are. Afterwards the text getters
// answer empty strings and mapped positions become 0, so reset only once no more errors of the old
// code have to be placed. References obtained from Piece dangle from here on.
void CMemberFunctionImpl::Reset()
{
    Traced("CMemberFunctionImpl::Reset", trace::kMethod, [&] {
        m_text.reset();
        m_paramDecl.reset();
        m_paramExpr.reset();
        m_returnType.reset();
    });
}

int32_t CMemberFunctionImpl::BodyField() const
{
    return m_page == kPageMemberFunction ? kFieldConsequence : kFieldText;
}

// Takes the owning pointer by reference so that a new piece lands in the member itself. The field
// counts only at creation: a later call with another field returns the existing piece unchanged.
CInternExternText& CMemberFunctionImpl::Piece(std::unique_ptr<CInternExternText>& piece,
                                              int32_t field)
{
    if (!piece) piece = std::make_unique<CInternExternText>(field, m_options, m_page);
    return *piece;
}

// The argument must already include the caller's offset, because the piece maps positions of its
// interpreted text and the offset belongs to that side of the mapping.
int32_t CMemberFunctionImpl::Mapped(const CInternExternText* piece, int32_t p)
{
    return piece != nullptr ? piece->ItpTextPosition(p) : 0;
}

std::string CMemberFunctionImpl::GetInterpretableParamDecl() const
{
    // The lambda's deduced return type drops the reference, so the caller receives a copy that
    // survives a later Reset.
    return Traced("CMemberFunctionImpl::GetInterpretableParamDecl", trace::kMethod,
                  [&] { return InterpretedOf(m_paramDecl); });
}

std::string CMemberFunctionImpl::GetInterpretableParamExpr() const
{
    return Traced("CMemberFunctionImpl::GetInterpretableParamExpr", trace::kMethod,
                  [&] { return InterpretedOf(m_paramExpr); });
}

std::string CMemberFunctionImpl::GetInterpretableReturntypeDecl() const
{
    return Traced("CMemberFunctionImpl::GetInterpretableReturntypeDecl", trace::kMethod,
                  [&] { return InterpretedOf(m_returnType); });
}

std::string CMemberFunctionImpl::GetParameterDecl(bool xbInterpretable) const
{
    return Traced("CMemberFunctionImpl::GetParameterDecl", trace::kMethod,
                  [&] { return ChosenOf(m_paramDecl, xbInterpretable); });
}

std::string CMemberFunctionImpl::GetParameterExpr(bool xbInterpretable) const
{
    return Traced("CMemberFunctionImpl::GetParameterExpr", trace::kMethod,
                  [&] { return ChosenOf(m_paramExpr, xbInterpretable); });
}

std::string CMemberFunctionImpl::GetReturntypeDecl(bool xbInterpretable) const
{
    return Traced("CMemberFunctionImpl::GetReturntypeDecl", trace::kMethod,
                  [&] { return ChosenOf(m_returnType, xbInterpretable); });
}

bool CMemberFunctionImpl::HasParameterDecl(bool interpretable) const
{
    return Traced("CMemberFunctionImpl::HasParameterDecl", trace::kMethod,
                  [&] { return HasChosen(m_paramDecl, interpretable); });
}

bool CMemberFunctionImpl::HasParameterExpr(bool interpretable) const
{
    return Traced("CMemberFunctionImpl::HasParameterExpr", trace::kMethod,
                  [&] { return HasChosen(m_paramExpr, interpretable); });
}

bool CMemberFunctionImpl::HasReturntypeDecl(bool interpretable) const
{
    return Traced("CMemberFunctionImpl::HasReturntypeDecl", trace::kMethod,
                  [&] { return HasChosen(m_returnType, interpretable); });
}

int32_t CMemberFunctionImpl::GetInterpreterCodeStart() const
{
    return Traced("CMemberFunctionImpl::GetInterpreterCodeStart", trace::kMethod,
                  [&] { return m_text ? m_text->GetInterpreterCodeStart() : 0; });
}

void CMemberFunctionImpl::SetText(const std::string& text, bool interpretable, bool exportable,
                                  bool exportMode)
{
    Traced("CMemberFunctionImpl::SetText", trace::kMethod, [&] {
        // The piece is made before the flags are looked at. A call that stores nothing, such as
        // one outside export mode with interpretable false, still leaves a piece behind, and
        // ParseMachine and ParseExpression then parse through it instead of taking their path for
        // a missing piece.
        CInternExternText& piece = Piece(m_text, kFieldReturntype);
        if (exportMode) {
            // With interpretable and exportable both true the second argument is false, marking
            // shared text; with interpretable false it is true, marking export-only text.
            if (exportable) piece.SetExportableText(text, !interpretable);
        } else if (interpretable) {
            piece.SetInterpretableText(text);
        }
    });
}

void CMemberFunctionImpl::SetParameterExpr(const std::string& text, bool interpretable,
                                           bool exportMode)
{
    Traced("CMemberFunctionImpl::SetParameterExpr", trace::kMethod, [&] {
        CInternExternText& piece = Piece(m_paramExpr, kFieldParameters);
        // Unlike SetText, both branches store the text. For example, interpretable false outside
        // export mode calls SetExportableText(text, true), while interpretable true in export mode
        // calls SetExportableText(text, false).
        if (interpretable && !exportMode)
            piece.SetInterpretableText(text);
        else
            piece.SetExportableText(text, !interpretable);
    });
}

bool CMemberFunctionImpl::SeparateTextCode(const char* begin, const char* end,
                                           const std::string& rulename, int32_t offset)
{
    return Traced("CMemberFunctionImpl::SeparateTextCode", trace::kMethod, [&] {
        // Returns before a piece is touched, so an empty range does not clear what an earlier
        // separation stored; Reset does that. Two null pointers also count as empty.
        if (begin == end) return true;
        // The diagnostic list goes straight to SeparateTexts and no guard surrounds it, so an
        // exception thrown there reaches the caller. The piece stays in place even when the answer
        // is false.
        return Piece(m_text, BodyField()).SeparateTexts(begin, end, *m_errors, rulename, offset);
    });
}

bool CMemberFunctionImpl::SeparateParamDeclCode(const std::string& text,
                                                const std::string& rulename, int32_t offset)
{
    return Traced("CMemberFunctionImpl::SeparateParamDeclCode", trace::kMethod, [&] {
        // As with the code text, an empty declaration leaves an earlier piece and its content as
        // they were.
        if (text.empty()) return true;
        return Piece(m_paramDecl, kFieldParameters)
            .SeparateTexts(text.data(), text.data() + text.size(), *m_errors, rulename, offset);
    });
}

bool CMemberFunctionImpl::SeparateReturnTypeCode(const std::string& text,
                                                 const std::string& rulename, int32_t offset)
{
    return Traced("CMemberFunctionImpl::SeparateReturnTypeCode", trace::kMethod, [&] {
        // Success here means there was nothing to separate; it does not show that a return type
        // piece exists.
        if (text.empty()) return true;
        return Piece(m_returnType, kFieldReturntype)
            .SeparateTexts(text.data(), text.data() + text.size(), *m_errors, rulename, offset);
    });
}

// Runs one parse step and classifies whatever it throws. Parse errors, interpreter errors and
// engine faults each add one diagnostic and end in false; anything else leaves as an exception.
// The piece is only borrowed for mapping positions and may be null, in which case they become 0.
template <typename Parse>
bool CMemberFunctionImpl::Guarded(const Parse& parse, const CInternExternText* piece, int32_t field,
                                  const std::string& rulename, int32_t offset)
{
    try {
        // The callable's own answer passes through, so a false from here comes without a
        // diagnostic added by this function.
        return parse();
    } catch (...) {
        // A single catch-all serves every exception type, and the classification rests on the
        // exception in flight. current_exception() yields it only while the handler is active.
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseInterpreterFault);
        if (fault.root == EFaultRoot::ParseError) {
            // A parse error is pinned to one point, its end, used for both limits. The offset is
            // added before mapping: an end of 12 with an offset of 30 looks up position 42 in the
            // piece.
            const int32_t position = Mapped(piece, fault.end + offset);
            m_errors->AddError(fault.text, rulename, position, position, field, m_page,
                               kDgnLevelError, fault.code, EHlpCtxKind::Parse);
        } else if (fault.root == EFaultRoot::InterpreterError) {
            // An interpreter error keeps its range, with both limits shifted and mapped
            // separately: start 4 and end 9 with an offset of 30 look up 34 and 39.
            m_errors->AddError(fault.text, rulename, Mapped(piece, fault.start + offset),
                               Mapped(piece, fault.end + offset), field, m_page, kDgnLevelError,
                               fault.code, EHlpCtxKind::Itp);
        } else if (IsEngineFault(fault.root)) {
            // An engine fault has no place in the user's text, so positions and code are 0, while
            // field and page still name the element concerned.
            m_errors->AddError(fault.text, rulename, 0, 0, field, m_page, kDgnLevelError, 0,
                               EHlpCtxKind::None);
        } else {
            // Rethrows the original exception object with its type intact and adds no diagnostic,
            // so callers must still be prepared for exceptions.
            throw;
        }
    }
    // Reached only after one of the branches above has added a diagnostic, since success returns
    // inside the try and an unrecognised exception leaves by the rethrow.
    return false;
}

namespace {

// A machine that a parse needs; a missing one is a fault of the caller.
template <typename Machine>
Machine& Need(Machine* machine)
{
    // Called inside the parse callables, so this exception passes through Guarded's handler like a
    // failure of the parse itself.
    if (machine == nullptr) throw CWhatErrorInternal("code pieces parsed without a machine");
    return *machine;
}

}  // namespace

bool CMemberFunctionImpl::ParseParamDecl(CMVMachineCallable* machine, const std::string& rulename,
                                         int32_t offset, CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunctionImpl::ParseParamDecl", trace::kMethod, [&] {
        return Guarded(
            [&] {
                // A missing piece does not end the call early: the machine is given an empty
                // string to parse. Success means that nothing was thrown, as the callable then
                // answers true.
                Need(machine).ParseParamDecls(InterpretedOf(m_paramDecl), oracle);
                return true;
            },
            m_paramDecl.get(), kFieldParameters, rulename, offset);
    });
}

// Errors are filed under the body field, not under the parameter field the piece was made with:
// the expressions of a call stand in the rule itself, so on page 5 they land in field 2. The rule
// name serves twice, for the machine's parse and for the diagnostic.
bool CMemberFunctionImpl::ParseParamExpr(CMVMachine* machine, const std::string& rulename,
                                         int32_t offset, bool checkCount, CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunctionImpl::ParseParamExpr", trace::kMethod, [&] {
        return Guarded(
            [&] {
                Need(machine).ParseParamExprs(InterpretedOf(m_paramExpr), rulename, checkCount,
                                              oracle);
                return true;
            },
            m_paramExpr.get(), BodyField(), rulename, offset);
    });
}

bool CMemberFunctionImpl::ParseReturntype(CMVMachineCallable* machine, const std::string& rulename,
                                          int32_t offset, CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunctionImpl::ParseReturntype", trace::kMethod, [&] {
        return Guarded(
            [&] {
                // As with the parameter declaration, an absent piece is parsed as empty text, and
                // any diagnostic of that parse would stand at position 0.
                Need(machine).ParseReturntypeDecls(InterpretedOf(m_returnType), oracle);
                return true;
            },
            m_returnType.get(), kFieldReturntype, rulename, offset);
    });
}

bool CMemberFunctionImpl::ParseMachine(CMVMachine* machine, const std::string& rulename,
                                       int32_t offset, CItp_PStatePlugin* oracle, bool exportMode)
{
    return Traced("CMemberFunctionImpl::ParseMachine", trace::kMethod, [&] {
        if (!m_text) {
            // An element without code counts as parsed, so the machine is not left waiting for a
            // parse. The false that follows adds no diagnostic, so callers can't take false alone
            // as proof of an error.
            if (machine != nullptr) machine->SetParsed(true);
            return false;
        }
        // Here the piece's own answer becomes the result, unlike the declaration parses, which
        // answer true whenever nothing is thrown. A null machine is tolerated above but not here,
        // where Need throws.
        return Guarded([&] { return m_text->ParseMachine(Need(machine), oracle, exportMode); },
                       m_text.get(), BodyField(), rulename, offset);
    });
}

bool CMemberFunctionImpl::ParseExpression(CMVMachine* machine, const std::string& rulename,
                                          int32_t offset, CItp_PStatePlugin* oracle,
                                          bool exportMode)
{
    return Traced("CMemberFunctionImpl::ParseExpression", trace::kMethod, [&] {
        // The same rule as in ParseMachine: no text piece means nothing to parse, a machine marked
        // as parsed and false without a diagnostic.
        if (!m_text) {
            if (machine != nullptr) machine->SetParsed(true);
            return false;
        }
        return Guarded([&] { return m_text->ParseExpression(Need(machine), oracle, exportMode); },
                       m_text.get(), BodyField(), rulename, offset);
    });
}

bool CMemberFunctionImpl::ParseText(CRuleTextParser& parser, CProduction_LINK* head,
                                    const char*& begin, const char* end,
                                    const std::string& rulename, bool lookAhead)
{
    return Traced("CMemberFunctionImpl::ParseText", trace::kMethod, [&] {
        // No guard is needed around the pieces' mapping here, because the parser receives the page
        // and the list and reports by itself. The caller's begin is passed by reference, so the
        // parser can move it.
        return parser.ParseText(head, begin, end, rulename, lookAhead, m_page, *m_errors);
    });
}

bool CMemberFunctionImpl::DefaultParamsToScope(itp::CScopeBase* scope, CMVMachine* machine,
                                               const std::string& rulename)
{
    return Traced("CMemberFunctionImpl::DefaultParamsToScope", trace::kMethod, [&] {
        // False without a diagnostic, in contrast to the false after a handled fault below.
        if (machine == nullptr) return false;
        try {
            machine->DefaultParamsToScope(scope);
            return true;
        } catch (...) {
            const SFault fault =
                DescribeFault(std::current_exception(), &RecogniseInterpreterFault);
            if (fault.root == EFaultRoot::InterpreterError) {
                // Positions and field come from the fault unchanged: this method has no offset to
                // add and maps through no piece.
                m_errors->AddError(fault.text, rulename, fault.start, fault.end, fault.field,
                                   m_page, kDgnLevelError, fault.code, EHlpCtxKind::Itp);
            } else if (IsEngineFault(fault.root)) {
                m_errors->AddError(fault.text, rulename, kPageFailure, kDgnLevelError, 0,
                                   EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        return false;
    });
}

itp::CVariable CMemberFunctionImpl::CheckBodyTypes(itp::CScopeBase* scope, CMVMachine* machine,
                                                   const std::string& rulename, int32_t offset,
                                                   bool& ok)
{
    return Traced("CMemberFunctionImpl::CheckBodyTypes", trace::kMethod, [&] {
        // Set before anything can fail, so a missing machine counts as success. The flag is
        // cleared only after a handled fault; an exception that passes through leaves it true.
        ok = true;
        if (machine == nullptr) return itp::CVariable();
        try {
            return machine->CheckBodyTypes(scope);
        } catch (...) {
            const SFault fault =
                DescribeFault(std::current_exception(), &RecogniseInterpreterFault);
            if (fault.root == EFaultRoot::InterpreterError) {
                // The check runs on the parsed machine, but its positions still refer to the
                // interpreted text. The text piece must therefore be kept from the parse until
                // this check, or both limits become 0.
                m_errors->AddError(fault.text, rulename, Mapped(m_text.get(), fault.start + offset),
                                   Mapped(m_text.get(), fault.end + offset), BodyField(), m_page,
                                   kDgnLevelError, fault.code, EHlpCtxKind::Itp);
            } else if (IsEngineFault(fault.root)) {
                m_errors->AddError(fault.text, rulename, 0, 0, BodyField(), m_page, kDgnLevelError,
                                   0, EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        // An undefined variable is also the answer without a machine, so callers must read this
        // flag to tell a failed check from an absent one.
        ok = false;
        return itp::CVariable();
    });
}

itp::CScopeBase* CMemberFunctionImpl::CheckParamTypes(itp::CScopeBase* scope, CMVMachine* machine,
                                                      const std::string& rulename, int32_t position)
{
    return Traced("CMemberFunctionImpl::CheckParamTypes", trace::kMethod, [&] {
        // The scope comes back on success, without a machine and after a handled fault alike, so a
        // failed check shows only in the diagnostic list.
        if (machine == nullptr) return scope;
        try {
            machine->CheckParamTypes(scope, rulename);
        } catch (...) {
            const SFault fault =
                DescribeFault(std::current_exception(), &RecogniseInterpreterFault);
            // The caller's position replaces the fault's own start and end for both limits, while
            // the field is still taken from the fault. The page is 5 whatever page this element
            // has.
            if (fault.root == EFaultRoot::InterpreterError) {
                // A call's arguments stand in a production's rule.
                m_errors->AddError(fault.text, rulename, position, position, fault.field,
                                   kPageProductionNode, kDgnLevelError, fault.code,
                                   EHlpCtxKind::Itp);
            } else if (IsEngineFault(fault.root)) {
                m_errors->AddError(fault.text, rulename, kPageFailure, kDgnLevelError, 0,
                                   EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        return scope;
    });
}

void CMemberFunctionImpl::ReportReturntype(int32_t id, const std::string& text, int32_t field,
                                           int32_t position, const std::string& rulename)
{
    m_errors->AddError(text, rulename, position, position, field, m_page, kDgnLevelError, id,
                       EHlpCtxKind::Parse);
}

void CMemberFunctionImpl::CheckReturntype(CMVMachine* machine, const itp::CVariable& result,
                                          bool undeclaredReturnAllowed, int32_t position,
                                          const std::string& rulename)
{
    Traced("CMemberFunctionImpl::CheckReturntype", trace::kStep, [&] {
        const uint8_t declared = machine != nullptr ? machine->GetReturntype() : 0;
        const uint8_t returned = result.GetValType();
        // The path check comes before the conversion check, so at most one diagnostic results. A
        // declared type with a GetRet() of 1 and an inconvertible value gives 87 and not 85 as
        // well.
        if (!IsNoValueType(declared)) {
            const std::string name = itp::TypeName(declared);
            if (result.GetRet() != kReturnsOnEveryPath)
                ReportReturntype(kNotReturnedOnEveryPath,
                                 GetErrorTextWithParam(kNotReturnedOnEveryPath, name.c_str()),
                                 BodyField(), position, rulename);
            else if (!itp::IsConvertible(returned, declared))
                ReportReturntype(kIncompatibleReturnTypes,
                                 GetErrorTextWithParams(kIncompatibleReturnTypes, name.c_str(),
                                                        itp::TypeName(returned).c_str()),
                                 BodyField(), position, rulename);
        } else if (!undeclaredReturnAllowed && result.GetRet() != kReturnsNothing &&
                   !IsNoValueType(returned)) {
            ReportReturntype(kNoReturnTypeDeclared,
                             GetResString<CMverrortexts>(kNoReturnTypeDeclared), BodyField(),
                             position, rulename);
        }
    });
}

void CMemberFunctionImpl::CheckReturntype(uint8_t declaredType, const itp::CVariable& result,
                                          int32_t position, const std::string& rulename)
{
    Traced("CMemberFunctionImpl::CheckReturntype", trace::kStep, [&] {
        const uint8_t returned = result.GetValType();
        // Code that returns nothing is accepted even when a type is declared, where the machine
        // overload would report 87. A value returned on some paths only goes on to the type
        // comparison.
        if (result.GetRet() == kReturnsNothing) return;
        // Diagnostics of this overload go to field 2 on whatever page, as it does not ask
        // BodyField. It also has no switch to permit an undeclared return.
        if (!IsNoValueType(declaredType)) {
            if (!itp::IsConvertible(returned, declaredType))
                ReportReturntype(kIncompatibleReturnTypes,
                                 GetErrorTextWithParams(kIncompatibleReturnTypes,
                                                        itp::TypeName(declaredType).c_str(),
                                                        itp::TypeName(returned).c_str()),
                                 kFieldText, position, rulename);
        } else if (!IsNoValueType(returned)) {
            ReportReturntype(kNoReturnTypeDeclared,
                             GetResString<CMverrortexts>(kNoReturnTypeDeclared), kFieldText,
                             position, rulename);
        }
    });
}
