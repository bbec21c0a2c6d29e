// `CMemberFunctionImpl`: the code pieces of an element that carries script
// code, and the work that turns their faults into diagnostics.
//
// Script elements, member functions and the production nodes that hold code
// (the head's parameter declaration and return type, the calls' parameter
// expressions, actions, conditions) keep their code here in up to four
// pieces, each a `CInternExternText`: the code text, the parameter
// declaration, the parameter expression and the return type. The pieces are
// separated into interpreted and exported parts, parsed into the element's
// machine through the interpreter plug-in and type-checked there; every
// interpreter error, parse error or engine failure of that work becomes one
// level-1 diagnostic at its place in the user's text, and the operation
// answers false (or an undefined variable) instead of throwing. Any other
// exception is logged and passes through unchanged.
// Where a diagnostic lands: the field is the element text concerned (5
// parameters, 4 return type, the body 3 on page 1 and 2 elsewhere), the page
// the element's kind (1 member function, 5 production node, 8 script
// element); positions the interpreter reports in a piece's interpreted text
// are moved by the caller's offset and mapped back through that piece.
// Invariants: a piece is made on first use and kept until `Reset`; a second
// separation of a piece replaces its content.
// Ownership: owns its option word and its pieces; the diagnostic list and
// the machines belong to the element, which outlives every call.
// Not the production text's own parse: that is the production graph's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interpreter/internexterntext.h"
#include "interpreter/itp_fwd.h"
#include "persistence/flags.h"

class CMVErrorData;
class CMVMachine;
class CMVMachineCallable;
class CProduction_LINK;
class CRuleTextParser;

class CMemberFunctionImpl {
public:
    // `errors` receives every diagnostic and must not be null. `page` is 1
    // for a member function, 5 for a production node, 8 for a script element.
    CMemberFunctionImpl(uint32_t optionWord, uint8_t page, CMVErrorData* errors);
    virtual ~CMemberFunctionImpl();
    CMemberFunctionImpl(const CMemberFunctionImpl&) = delete;
    CMemberFunctionImpl& operator=(const CMemberFunctionImpl&) = delete;

    // Deletes all four pieces.
    void Reset();

    // The interpreted text of a piece; empty without the piece.
    std::string GetInterpretableParamDecl() const;
    std::string GetInterpretableParamExpr() const;
    std::string GetInterpretableReturntypeDecl() const;
    // The interpreted text when `xbInterpretable`, else the exportable text.
    std::string GetParameterDecl(bool xbInterpretable) const;
    std::string GetParameterExpr(bool xbInterpretable) const;
    std::string GetReturntypeDecl(bool xbInterpretable) const;
    // Whether the chosen part of the piece is present and not empty.
    bool HasParameterDecl(bool interpretable) const;
    bool HasParameterExpr(bool interpretable) const;
    bool HasReturntypeDecl(bool interpretable) const;
    // The source position of the first interpreted character of the code
    // text; 0 without a text piece.
    int32_t GetInterpreterCodeStart() const;
    // The place in the element's text of position `position` of the
    // interpreted code (moved by the code's offset): where a run's error in
    // the code stands for the user; 0 without a text piece.
    int32_t TextPosition(int32_t position) const { return Mapped(m_text.get(), position); }

    // Stores a code text: in export mode as exported text when `exportable`
    // (shared when also interpretable, else export-only); otherwise as the
    // interpreted text when `interpretable`. Makes the piece in every case.
    void SetText(const std::string& text, bool interpretable, bool exportable, bool exportMode);
    // Stores a parameter expression: the interpreted text when interpretable
    // outside export mode, else exported text (export-only when not
    // interpretable).
    void SetParameterExpr(const std::string& text, bool interpretable, bool exportMode);
    // Split a piece with the code-section notation; an empty code answers
    // true and makes no piece.
    bool SeparateTextCode(const char* begin, const char* end, const std::string& rulename,
                          int32_t offset);
    bool SeparateParamDeclCode(const std::string& text, const std::string& rulename,
                               int32_t offset);
    bool SeparateReturnTypeCode(const std::string& text, const std::string& rulename,
                                int32_t offset);

    // Parse the interpreted piece into the machine; false after a handled error.
    bool ParseParamDecl(CMVMachineCallable* machine, const std::string& rulename, int32_t offset,
                        CItp_PStatePlugin* oracle);
    // With `checkCount` the machine compares the number of expressions with
    // the number of declared parameters of `rulename`.
    bool ParseParamExpr(CMVMachine* machine, const std::string& rulename, int32_t offset,
                        bool checkCount, CItp_PStatePlugin* oracle);
    bool ParseReturntype(CMVMachineCallable* machine, const std::string& rulename, int32_t offset,
                         CItp_PStatePlugin* oracle);
    // Parse the code text as statements or as an expression. Without a text
    // piece the machine (when given) is marked parsed and the answer is false.
    bool ParseMachine(CMVMachine* machine, const std::string& rulename, int32_t offset,
                      CItp_PStatePlugin* oracle, bool exportMode);
    bool ParseExpression(CMVMachine* machine, const std::string& rulename, int32_t offset,
                         CItp_PStatePlugin* oracle, bool exportMode);
    // Has `parser` rebuild `head`'s graph from the rule text [begin, end)
    // (`lookAhead`: the production serves look-aheads); every fault becomes
    // diagnostics of `rulename` in this list on this page, followed by what
    // the parser recorded. The pieces are not touched.
    bool ParseText(CRuleTextParser& parser, CProduction_LINK* head, const char*& begin,
                   const char* end, const std::string& rulename, bool lookAhead);

    // Type checks, after parsing.
    // Enters the declared parameters with their defaults into `scope`; false
    // without a machine or after a handled error.
    bool DefaultParamsToScope(itp::CScopeBase* scope, CMVMachine* machine,
                              const std::string& rulename);
    // The body's type as the machine reports it; `ok` is cleared (and an
    // undefined variable returned) after a handled error. Without a machine:
    // an undefined variable, `ok` set.
    itp::CVariable CheckBodyTypes(itp::CScopeBase* scope, CMVMachine* machine,
                                  const std::string& rulename, int32_t offset, bool& ok);
    // Checks a call's parameter expressions against the declarations of
    // `rulename`; errors land at `position` on page 5. Answers `scope`.
    itp::CScopeBase* CheckParamTypes(itp::CScopeBase* scope, CMVMachine* machine,
                                     const std::string& rulename, int32_t position);
    // Compares what the code returns (`result`) with the machine's declared
    // return type: 87 when a declared value is not returned on every path,
    // 85 when it does not convert, 86 for a value returned without a
    // declaration unless `undeclaredReturnAllowed`.
    void CheckReturntype(CMVMachine* machine, const itp::CVariable& result,
                         bool undeclaredReturnAllowed, int32_t position,
                         const std::string& rulename);
    // The same against a type code: 85 and 86 only, and nothing at all when
    // no value is returned.
    void CheckReturntype(uint8_t declaredType, const itp::CVariable& result, int32_t position,
                         const std::string& rulename);

private:
    // The text field of the code text's diagnostics.
    int32_t BodyField() const;
    // `piece`'s source position of interpreter position `p`; 0 without it.
    static int32_t Mapped(const CInternExternText* piece, int32_t p);
    // Runs `parse`, turning its failures into diagnostics mapped through
    // `piece` with `field`; false after a failure.
    template <typename Parse>
    bool Guarded(const Parse& parse, const CInternExternText* piece, int32_t field,
                 const std::string& rulename, int32_t offset);
    // A diagnostic of the return-type checks.
    void ReportReturntype(int32_t id, const std::string& text, int32_t field, int32_t position,
                          const std::string& rulename);
    // Makes a piece with `field` unless it exists.
    CInternExternText& Piece(std::unique_ptr<CInternExternText>& piece, int32_t field);

    CFlags m_options;        // the element's option word; the pieces refer to it
    uint8_t m_page;          // page number of the element's kind
    CMVErrorData* m_errors;  // not owned; receives every diagnostic
    // Declared in this order so that destruction deletes the return type,
    // parameter expression, parameter declaration and text pieces, in that
    // order, and the options last.
    std::unique_ptr<CInternExternText> m_text;
    std::unique_ptr<CInternExternText> m_paramDecl;
    std::unique_ptr<CInternExternText> m_paramExpr;
    std::unique_ptr<CInternExternText> m_returnType;
};
