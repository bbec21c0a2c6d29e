// `CParser`: the hand-written recursive-descent parser of the script
// language. It turns one text into a root of the syntax tree (syntax.h):
// statements (`ParseCode`), one expression, parameter declarations,
// argument expressions or a return type.
//
// Invariants: every node carries the byte offsets of its text in the text
// the parser was given; nesting (parentheses, prefix operators, blocks,
// chained assignments) is bounded by `kMaxSyntaxDepth` and tree height by
// `kMaxTreeHeight`, so that no text can exhaust the stack of the checker or
// the evaluator. Syntax errors are error 41 naming the offending token.
// Ownership: the results belong to the caller (the engine's machines).
// Not a type checker: names and types are resolved by `Check` (syntax.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ivalrun/lexer.h"
#include "ivalrun/syntax.h"

namespace ival {

class CInterpreterCore;

class CParser {
public:
    CParser(const std::string& text, CInterpreterCore& core);

    std::unique_ptr<CBody> ParseCode();
    std::unique_ptr<CExprRoot> ParseExpressionText();
    // Appends one declaration tree per parameter.
    void ParseParamDecls(std::vector<itp::CExpression*>& trees);
    // Appends one expression tree per argument.
    void ParseArguments(std::vector<itp::CExpression*>& trees);
    // The type code of `[const] type [&]`.
    uint8_t ParseReturnType(bool& isConst, bool& isReference);

    // The code of a type name ("int", "unsigned int", "vint::cursor"), 0 when none.
    static uint8_t TypeCode(const std::string& name);

private:
    class CDepthGuard;

    const SToken& Current() const { return m_tokens[m_index]; }
    const SToken& Ahead(std::size_t n) const;
    // Asked at every level of every expression: a view of a literal keeps
    // its length, so a compare is a length test and a few bytes.
    bool IsPunct(std::string_view text) const;
    bool IsWord(std::string_view word) const;
    bool AtEnd() const { return Current().kind == ETokenKind::End; }
    void Expect(std::string_view text);
    const SToken& Take() { return m_tokens[m_index++]; }
    [[noreturn]] void Fail() const;
    // Whether the current tokens are `boost::format(`, an expression.
    bool StartsFormatExpression() const;
    // Whether the current token starts a declaration.
    bool StartsDeclaration() const;
    int32_t PreviousEnd() const { return m_index > 0 ? m_tokens[m_index - 1].end : 0; }
    // Gives `node` the height of its tallest child plus one; limit error beyond the bound.
    NodePtr Grown(NodePtr node, std::initializer_list<const CNode*> children);

    uint8_t ParseType(bool& isConst, bool& isReference, int32_t& begin);
    StatementPtr ParseStatement(bool topLevel);
    StatementPtr ParseBlock();
    StatementPtr ParseDeclaration();
    StatementPtr ParseIf();
    StatementPtr ParseWhile();
    StatementPtr ParseDo();
    StatementPtr ParseFor();
    StatementPtr ParseReturn();
    StatementPtr ParseExpressionStatement(bool topLevel);
    NodePtr ParseExpression();
    NodePtr ParseAssignment();
    NodePtr ParseAssignmentRest(NodePtr target);
    NodePtr ParseConditional();
    NodePtr ParseBinary(int level);
    NodePtr ParseUnary();
    NodePtr ParsePostfix();
    NodePtr ParsePrimary();
    NodePtr ParseOutput(const SToken& out);
    std::vector<NodePtr> ParseCallArguments();
    // The number of `name` in this text: distinct names count from 0 in order
    // of first appearance, so a check can index its names by number.
    int32_t NameId(const std::string& name);
    // Tells the start scope's name oracle that the code calls production
    // `name`, when it is one; see the definition.
    void ReportProductionCall(const std::string& name) const;

    std::shared_ptr<const std::string> m_text;  // shared with the roots, for printing
    CInterpreterCore& m_core;
    std::vector<SToken> m_tokens;                        // the whole text, ending with End
    std::size_t m_index = 0;                             // the current token
    int m_depth = 0;                                     // syntax nesting in progress
    std::unique_ptr<CNode> m_pending;                    // the waiting `x =` of a code text
    std::unordered_map<std::string, int32_t> m_nameIds;  // see NameId
    // The text is one expression or argument list: a production called in it
    // runs as a look-ahead (as the check of such a root decides, syntax.h).
    bool m_expressionRoot = false;
};

}  // namespace ival
