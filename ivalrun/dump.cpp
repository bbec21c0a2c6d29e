/*
 * Turns a parsed script into one line of text that shows the shape of its tree. The exported
 * function at the end parses the text and calls Dump on the resulting trees; each node appends its
 * own form to the one shared string and recurses into its parts. Form and Part supply the
 * brackets, the blanks and the mark for a missing part. The Dump methods append without clearing,
 * so the caller decides what the string holds beforehand.
 */
#include "ivalrun/dump.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "interpreter/cpp_helper.h"
#include "ivalrun/core.h"
#include "ivalrun/nodes.h"
#include "ivalrun/parser.h"

// The dump form of every node kind; the form is described in dump.h.

namespace ival {
namespace {

// Appends " " and the dump of `node`, or " _" for a missing part.
void Part(const CNode* node, std::string& out)
{
    // The blank goes in front of the part, so a form needs no separator logic: head a, parts b and
    // null give "(a b _)".
    out += ' ';
    if (node != nullptr)
        node->Dump(out);
    else
        out += '_';
}

// Appends "(head part part ...)".
void Form(const char* head, std::initializer_list<const CNode*> parts, std::string& out)
{
    out += '(';
    out += head;
    for (const CNode* part : parts) Part(part, out);
    out += ')';
}

// Appends one byte as it stands in a C literal quoted by `quote`.
void EscapedByte(char c, char quote, std::string& out)
{
    switch (c) {
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    // Through unsigned char, bytes from 0x80 up are not taken for negative control values, so
    // UTF-8 text passes unchanged. Byte 1 becomes \x01.
    const auto byte = static_cast<unsigned char>(c);
    // Just the enclosing quote is escaped: a double quote gets a backslash inside a string but
    // stands bare in a character literal.
    if (c == quote) {
        out += '\\';
        out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    } else {
        out += c;
    }
}

// A floating value that reads as one: "2.5", "2.0", "1e+300".
void Floating(double value, std::string& out)
{
    char text[32];
    // %g keeps six significant digits, so 0.1234567 reads 0.123457 and close values can dump
    // alike.
    std::snprintf(text, sizeof text, "%g", value);
    out += text;
    // 2.0 prints as "2" and would look like an integer, so it gets ".0"; "2.5", "1e+06", "inf" and
    // "nan" each contain one of the listed characters and stay as they are.
    if (std::strpbrk(text, ".eni") == nullptr) out += ".0";  // not e, inf or nan either
}

}  // namespace

void CLiteral::Dump(std::string& out) const
{
    // m_type decides which member of m_num is read: d for the two floating types, i for
    // characters, booleans and integers. The suffixes keep types apart, as in 7 and 7u, or 2.5 and
    // 2.5f.
    switch (m_type) {
    case kStr:
        out += '"';
        for (char c : m_text) EscapedByte(c, '"', out);
        out += '"';
        return;
    case kChar:
        out += '\'';
        EscapedByte(static_cast<char>(m_num.i), '\'', out);
        out += '\'';
        return;
    case kBool:
        out += m_num.i != 0 ? "true" : "false";
        return;
    case kFloat:
        Floating(m_num.d, out);
        out += 'f';
        return;
    case kDouble:
        Floating(m_num.d, out);
        return;
    case kUInt:
        out += std::to_string(m_num.i);
        out += 'u';
        return;
    default:
        out += std::to_string(m_num.i);
        return;
    }
}

void CName::Dump(std::string& out) const { out += m_name; }

void CBinary::Dump(std::string& out) const
{
    Form(OpText(m_op), {m_left.get(), m_right.get()}, out);
}

void CUnary::Dump(std::string& out) const
{
    // Form takes a C string, so the single operator character needs a terminator.
    const char op[] = {m_op, '\0'};
    Form(op, {m_operand.get()}, out);
}

void CIncDec::Dump(std::string& out) const
{
    // The prefix form has the bare operator and the postfix form is marked: ++x gives "(++ x)",
    // x++ gives "(post++ x)".
    const char* op = m_increment ? (m_prefix ? "++" : "post++") : (m_prefix ? "--" : "post--");
    Form(op, {m_target.get()}, out);
}

void CAssign::Dump(std::string& out) const
{
    // A compound assignment stores the bare operator, so + is written as "+=". The string is a
    // named local because Form reads its characters through c_str.
    const std::string op = m_compound ? std::string(OpText(m_op)) + "=" : "=";
    Form(op.c_str(), {m_target.get(), m_value.get()}, out);
}

void CConditional::Dump(std::string& out) const
{
    Form("?", {m_condition.get(), m_yes.get(), m_no.get()}, out);
}

void COutput::Dump(std::string& out) const
{
    // Written by hand because the number of items is known only at run time, while Form takes a
    // fixed list.
    out += "(out";
    for (const NodePtr& item : m_items) Part(item.get(), out);
    out += ')';
}

void CCall::Dump(std::string& out) const
{
    out += "(call ";
    out += m_name;
    for (const NodePtr& argument : m_arguments) Part(argument.get(), out);
    out += ')';
}

void CMethodCall::Dump(std::string& out) const
{
    out += "(.";
    // Part puts the blank after the dot, so s.f(1) reads "(. s f 1)".
    Part(m_object.get(), out);
    out += ' ';
    out += m_method;
    for (const NodePtr& argument : m_arguments) Part(argument.get(), out);
    out += ')';
}

void CFormatNew::Dump(std::string& out) const { Form("format", {m_source.get()}, out); }

void CSubscript::Dump(std::string& out) const { Form("[]", {m_object.get(), m_index.get()}, out); }

void CPendingAssign::Dump(std::string& out) const { Form("pending=", {m_target.get()}, out); }

void CExprStatement::Dump(std::string& out) const { m_expression->Dump(out); }

void CDecl::Dump(std::string& out) const
{
    out += m_isConst ? "(decl const " : "(decl ";
    out += itp::TypeName(m_declType);
    out += ' ';
    out += m_name;
    // An absent initializer is left out altogether; Form would have written "_" for it.
    if (m_init != nullptr) Part(m_init.get(), out);
    out += ')';
}

void CBlock::Dump(std::string& out) const
{
    out += '{';
    // Statements are dumped directly, without Part's null check, so the list must hold no null
    // entries. An empty block gives "{}".
    for (std::size_t i = 0; i < m_statements.size(); ++i) {
        if (i > 0) out += ' ';
        m_statements[i]->Dump(out);
    }
    out += '}';
}

void CIf::Dump(std::string& out) const
{
    out += "(if";
    Part(m_condition.get(), out);
    Part(m_then.get(), out);
    // No else branch means no third part, whereas a null condition or branch before it would show
    // as "_".
    if (m_else != nullptr) Part(m_else.get(), out);
    out += ')';
}

void CLoop::Dump(std::string& out) const
{
    switch (m_kind) {
    case EKind::While:
        Form("while", {m_condition.get(), m_body.get()}, out);
        return;
    case EKind::DoWhile:
        // The body comes first, in the order in which a do loop is written and run.
        Form("do", {m_body.get(), m_condition.get()}, out);
        return;
    case EKind::For:
        // The four positions are fixed, so a for with an empty head and an empty statement as body
        // reads "(for _ _ _ ;)".
        Form("for", {m_init.get(), m_condition.get(), m_step.get(), m_body.get()}, out);
        return;
    }
}

void CJump::Dump(std::string& out) const { out += m_flow == EFlow::Break ? "break" : "continue"; }

void CReturn::Dump(std::string& out) const
{
    // A return without a value is spelled out here, since Form would give "(return _)".
    if (m_value == nullptr)
        out += "(return)";
    else
        Form("return", {m_value.get()}, out);
}

void CEmpty::Dump(std::string& out) const { out += ';'; }

void CBody::Dump(std::string& out) const
{
    for (std::size_t i = 0; i < m_statements.size(); ++i) {
        if (i > 0) out += ' ';
        m_statements[i]->Dump(out);
    }
    if (m_pending == nullptr) return;
    // The pending assignment comes last; its separating blank is needed only if a statement
    // precedes it.
    if (!m_statements.empty()) out += ' ';
    m_pending->Dump(out);
}

void CExprRoot::Dump(std::string& out) const { m_expression->Dump(out); }

void CParamDecl::Dump(std::string& out) const
{
    out += m_isConst ? "(param const " : "(param ";
    out += itp::TypeName(m_type);
    if (m_isReference) out += '&';
    out += ' ';
    out += m_name;
    // As in a declaration, a parameter without a default simply ends after its name.
    if (m_default != nullptr) Part(m_default.get(), out);
    out += ')';
}

}  // namespace ival

void ivalrun_DumpSyntax(const char* what, const std::string& text, std::string& dump)
{
    ival::CInterpreterCore core;
    ival::CParser parser(text, core);
    // Cleared before parsing, so a parse error leaves no text from an earlier call.
    dump.clear();
    const std::string kind = what;
    if (kind == "code") return parser.ParseCode()->Dump(dump);
    if (kind == "expression") return parser.ParseExpressionText()->Dump(dump);
    // These two kinds yield raw pointers that this function owns and must delete. Any other kind
    // leaves the list, and so the dump, empty.
    std::vector<itp::CExpression*> trees;
    try {
        if (kind == "parameters")
            parser.ParseParamDecls(trees);
        else if (kind == "arguments")
            parser.ParseArguments(trees);
        for (std::size_t i = 0; i < trees.size(); ++i) {
            if (i > 0) dump += ' ';
            // The parser hands the trees over by their interpreter base type; the cast relies on
            // each one being a CNode, which is where Dump is declared.
            static_cast<const ival::CNode*>(trees[i])->Dump(dump);
        }
    } catch (...) {
        // Trees added before the failure would otherwise leak, whether parsing or dumping threw;
        // the error then goes on to the caller.
        for (itp::CExpression* tree : trees) delete tree;
        throw;
    }
    for (itp::CExpression* tree : trees) delete tree;
}
