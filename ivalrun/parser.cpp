#include "ivalrun/parser.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "interpreter/cpp_helper.h"
#include "interpreter/itp_pstateplugin.h"
#include "ivalrun/classscope.h"
#include "ivalrun/core.h"
#include "ivalrun/errors.h"
#include "ivalrun/containers.h"
#include "ivalrun/nodes.h"

// The grammar is given as EBNF at each parse function; the entry points are
// the public operations of CParser; everything else here is private.

namespace ival {
namespace {

constexpr const char* kEndText = "end of text";

// Binary operator levels from the loosest (0) to the tightest binding.
constexpr int kAdditiveLevel = 8;  // operands of out << ...

struct SBinaryOp {
    int level;  // -1: the token is no binary operator
    EOp op;
};

// The level and operator of a punctuator between two operands. Asked once per
// operand, so it reads the token's characters instead of comparing the text
// with each operator of each level.
SBinaryOp BinaryOpOf(const SToken& token)
{
    constexpr SBinaryOp kNone{-1, EOp::Add};
    if (token.kind != ETokenKind::Punctuator) return kNone;
    const std::string& text = token.text;
    if (text.empty() || text.size() > 2) return kNone;
    const char first = text[0];
    if (text.size() == 1) {
        switch (first) {
        case '|':
            return {2, EOp::BitOr};
        case '^':
            return {3, EOp::BitXor};
        case '&':
            return {4, EOp::BitAnd};
        case '<':
            return {6, EOp::Lt};
        case '>':
            return {6, EOp::Gt};
        case '+':
            return {8, EOp::Add};
        case '-':
            return {8, EOp::Sub};
        case '*':
            return {9, EOp::Mul};
        case '/':
            return {9, EOp::Div};
        case '%':
            return {9, EOp::Mod};
        default:
            return kNone;
        }
    }
    const char second = text[1];
    if (first == '|' && second == '|') return {0, EOp::LogOr};
    if (first == '&' && second == '&') return {1, EOp::LogAnd};
    if (second == '=') {
        switch (first) {
        case '=':
            return {5, EOp::Eq};
        case '!':
            return {5, EOp::Ne};
        case '<':
            return {6, EOp::Le};
        case '>':
            return {6, EOp::Ge};
        default:
            return kNone;
        }
    }
    if (first == '<' && second == '<') return {7, EOp::Shl};
    if (first == '>' && second == '>') return {7, EOp::Shr};
    return kNone;
}

struct SCompound {
    std::string_view text;
    EOp op;
};
constexpr SCompound kCompounds[] = {
    {"+=", EOp::Add},  {"-=", EOp::Sub},    {"*=", EOp::Mul},   {"/=", EOp::Div},
    {"%=", EOp::Mod},  {"&=", EOp::BitAnd}, {"|=", EOp::BitOr}, {"^=", EOp::BitXor},
    {"<<=", EOp::Shl}, {">>=", EOp::Shr},
};

// Names that are never type names although the type-code table has them.
bool IsValueOnlyName(uint8_t code)
{
    return code == kUndefined || code == itp::Code(itp::ETypeCode::Null) || code == kFunction ||
           code == itp::Code(itp::ETypeCode::Scope) || code == kStream ||
           code == itp::Code(itp::ETypeCode::Type);
}

// C++ words that the script language leaves out: met where an expression
// or a statement begins, they name the construct that is not implemented
// instead of failing as a syntax error at some later token.
constexpr const char* kUnsupportedWords[] = {
    "switch",      "case",         "default",    "goto",
    "new",         "delete",       "sizeof",     "typeid",
    "typedef",     "using",        "namespace",  "struct",
    "class",       "union",        "enum",       "template",
    "typename",    "operator",     "try",        "catch",
    "throw",       "this",         "auto",       "static",
    "extern",      "register",     "volatile",   "mutable",
    "inline",      "virtual",      "friend",     "explicit",
    "public",      "private",      "protected",  "signed",
    "short",       "long",         "wchar_t",    "asm",
    "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast",
};

// Words that begin or continue a statement: never a name.
constexpr const char* kStatementWords[] = {"if",  "else",   "while", "do",
                                           "for", "return", "break", "continue"};

// What a word met where a value begins is, beside a name.
enum class EWordKind : uint8_t { Name, Statement, Unsupported };

// Asked for every word a script's expressions use: one look-up in a table
// made at the first question instead of a comparison with each listed word.
EWordKind WordKind(const std::string& word)
{
    static const std::unordered_map<std::string_view, EWordKind> kKinds = [] {
        std::unordered_map<std::string_view, EWordKind> kinds;
        for (const char* unsupported : kUnsupportedWords)
            kinds.emplace(unsupported, EWordKind::Unsupported);
        for (const char* statementWord : kStatementWords)
            kinds.emplace(statementWord, EWordKind::Statement);
        return kinds;
    }();
    const auto found = kKinds.find(std::string_view(word));
    return found == kKinds.end() ? EWordKind::Name : found->second;
}

}  // namespace

// Counts one level of syntax nesting while alive.
class [[nodiscard]] CParser::CDepthGuard {
public:
    explicit CDepthGuard(CParser& parser)
        : m_level(parser.m_depth, kSyntaxNesting, [&parser](const std::string& text) {
              // The guard's text: the count's, or the stack's when that ran low first.
              RaiseLimitText(text, parser.Current().begin, parser.Current().end);
          })
    {}

private:
    utl::CDepthGuard m_level;
};

CParser::CParser(const std::string& text, CInterpreterCore& core)
    : m_text(std::make_shared<const std::string>(text)), m_core(core)
{
    m_tokens = CLexer(*m_text).Tokenize();
}

uint8_t CParser::TypeCode(const std::string& name)
{
    // Asked for nearly every word of a script: the names are looked up in a
    // table made at the first question instead of being spelt out, code by
    // code, at each one. The first code of a name wins, as in a walk in
    // code order.
    static const std::unordered_map<std::string, uint8_t> kCodes = [] {
        std::unordered_map<std::string, uint8_t> codes;
        for (uint8_t code = kVoid; code <= itp::Code(itp::ETypeCode::LastNamed); ++code)
            if (!IsValueOnlyName(code)) codes.emplace(itp::TypeName(code), code);
        return codes;
    }();
    const auto found = kCodes.find(name);
    return found == kCodes.end() ? 0 : found->second;
}

const SToken& CParser::Ahead(std::size_t n) const
{
    return m_tokens[std::min(m_index + n, m_tokens.size() - 1)];
}

bool CParser::IsPunct(std::string_view text) const
{
    return Current().kind == ETokenKind::Punctuator && Current().text == text;
}

bool CParser::IsWord(std::string_view word) const
{
    return Current().kind == ETokenKind::Identifier && Current().text == word;
}

void CParser::Fail() const
{
    const SToken& token = Current();
    RaiseParseError(token.kind == ETokenKind::End
                        ? kEndText
                        : m_text->substr(token.begin, token.end - token.begin),
                    token.begin, token.end);
}

void CParser::Expect(std::string_view text)
{
    if (!IsPunct(text)) Fail();
    ++m_index;
}

NodePtr CParser::Grown(NodePtr node, std::initializer_list<const CNode*> children)
{
    int32_t height = 0;
    for (const CNode* child : children)
        if (child != nullptr) height = std::max(height, child->Height());
    if (height + 1 > kMaxTreeHeight) RaiseLimit(kTreeHeight, node->Begin(), node->End());
    node->SetHeight(height + 1);
    return node;
}

bool CParser::StartsFormatExpression() const
{
    auto is = [this](std::size_t n, ETokenKind kind, std::string_view text) {
        return Ahead(n).kind == kind && Ahead(n).text == text;
    };
    return IsWord("boost") && is(1, ETokenKind::Punctuator, "::") &&
           is(2, ETokenKind::Identifier, "format") && is(3, ETokenKind::Punctuator, "(");
}

bool CParser::StartsDeclaration() const
{
    if (Current().kind != ETokenKind::Identifier) return false;
    // Asked before nearly every statement: the words are compared as views,
    // which look at the lengths first.
    const std::string_view word = Current().text;
    if (word == "const" || word == "unsigned") return true;
    if (word == "boost") return !StartsFormatExpression();
    // "State" starts a declaration only when a name (or &) follows.
    const uint8_t code = TypeCode(Current().text);
    if (code == 0) return false;
    const SToken& next = Ahead(1);
    const std::string_view nextText = next.text;
    return next.kind == ETokenKind::Identifier ||
           (next.kind == ETokenKind::Punctuator && (nextText == "&" || nextText == "::"));
}

// type = [ "const" ] typename [ "&" ]
// typename = "unsigned" [ "int" | "long" ] | identifier { "::" identifier }
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): out-values in the order of the type's text
uint8_t CParser::ParseType(bool& isConst, bool& isReference, int32_t& begin)
{
    begin = Current().begin;
    isConst = false;
    isReference = false;
    if (IsWord("const")) {
        isConst = true;
        ++m_index;
    }
    if (Current().kind != ETokenKind::Identifier) Fail();
    const SToken& first = Take();
    std::string name = first.text;
    if (name == "unsigned") {
        if (IsWord("int") || IsWord("long"))
            name += " " + Take().text;
        else
            name += " int";
    }
    while (IsPunct("::") && Ahead(1).kind == ETokenKind::Identifier) {
        ++m_index;
        name += "::" + Take().text;
    }
    const uint8_t code = TypeCode(name);
    if (code == 0) RaiseError(kUnknownType, first.begin, PreviousEnd(), name, "");
    if (IsPunct("&")) {
        isReference = true;
        ++m_index;
    }
    return code;
}

// code = { statement } [ lvalue "=" ]        the last form waits for the next node's value
std::unique_ptr<CBody> CParser::ParseCode()
{
    auto body = std::make_unique<CBody>(m_text, m_core);
    while (!AtEnd()) {
        StatementPtr statement = ParseStatement(/*topLevel=*/true);
        if (statement != nullptr) body->Add(std::move(statement));
        if (m_pending != nullptr) break;
    }
    if (!AtEnd()) Fail();
    if (m_pending != nullptr) body->SetPending(std::move(m_pending));
    body->SetNameIds(std::move(m_nameIds));
    m_nameIds.clear();
    return body;
}

// expressiontext = expression
std::unique_ptr<CExprRoot> CParser::ParseExpressionText()
{
    m_expressionRoot = true;
    NodePtr expression = ParseExpression();
    if (!AtEnd()) Fail();
    return std::make_unique<CExprRoot>(m_text, std::move(expression), m_core);
}

// paramdecls = paramdecl { "," paramdecl }
// paramdecl  = type identifier [ "=" conditional ]
void CParser::ParseParamDecls(std::vector<itp::CExpression*>& trees)
{
    for (;;) {
        bool isConst = false;
        bool isReference = false;
        int32_t begin = 0;
        const uint8_t type = ParseType(isConst, isReference, begin);
        if (Current().kind != ETokenKind::Identifier) Fail();
        const SToken& name = Take();
        NodePtr defaultValue;
        if (IsPunct("=")) {
            ++m_index;
            defaultValue = ParseConditional();
        }
        trees.push_back(new CParamDecl(m_text, begin, PreviousEnd(), type, isConst, isReference,
                                       name.text, name.begin, std::move(defaultValue), m_core));
        if (AtEnd()) return;
        Expect(",");
    }
}

// arguments = assignment { "," assignment }
void CParser::ParseArguments(std::vector<itp::CExpression*>& trees)
{
    m_expressionRoot = true;
    for (;;) {
        trees.push_back(new CExprRoot(m_text, ParseAssignment(), m_core));
        if (AtEnd()) return;
        Expect(",");
    }
}

// returntype = type
uint8_t CParser::ParseReturnType(bool& isConst, bool& isReference)
{
    int32_t begin = 0;
    const uint8_t code = ParseType(isConst, isReference, begin);
    if (!AtEnd()) Fail();
    return code;
}

// statement = block | if | while | do | for | "break" ";" | "continue" ";" | return
//           | declaration | ";" | expressionstatement
StatementPtr CParser::ParseStatement(bool topLevel)
{
    CDepthGuard guard(*this);
    const SToken& token = Current();
    if (IsPunct("{")) return ParseBlock();
    if (IsPunct(";")) {
        ++m_index;
        return std::make_unique<CEmpty>(token.begin, token.end);
    }
    if (IsWord("if")) return ParseIf();
    if (IsWord("while")) return ParseWhile();
    if (IsWord("do")) return ParseDo();
    if (IsWord("for")) return ParseFor();
    if (IsWord("return")) return ParseReturn();
    if (IsWord("break") || IsWord("continue")) {
        const EFlow flow = token.text == "break" ? EFlow::Break : EFlow::Continue;
        ++m_index;
        Expect(";");
        return std::make_unique<CJump>(token.begin, token.end, flow);
    }
    if (StartsDeclaration()) return ParseDeclaration();
    return ParseExpressionStatement(topLevel);
}

// block = "{" { statement } "}"
StatementPtr CParser::ParseBlock()
{
    const int32_t begin = Current().begin;
    Expect("{");
    std::vector<StatementPtr> statements;
    while (!IsPunct("}")) {
        if (AtEnd()) Fail();
        statements.push_back(ParseStatement(/*topLevel=*/false));
    }
    ++m_index;
    return std::make_unique<CBlock>(begin, PreviousEnd(), std::move(statements));
}

// declaration = type declarator { "," declarator } ";"
// declarator  = identifier [ "=" assignment | "(" assignment ")" ]
// The parenthesised form initialises like "=": every type has only its copy
// constructor besides the default one.
StatementPtr CParser::ParseDeclaration()
{
    bool isConst = false;
    bool isReference = false;
    int32_t begin = 0;
    const uint8_t type = ParseType(isConst, isReference, begin);
    if (isReference)
        RaiseError(kNotImplemented, begin, PreviousEnd(), "", "",
                   std::string("reference variables"));
    std::vector<StatementPtr> declarations;
    for (;;) {
        if (Current().kind != ETokenKind::Identifier) Fail();
        const SToken& name = Take();
        NodePtr init;
        if (IsPunct("=")) {
            ++m_index;
            init = ParseAssignment();
        } else if (IsPunct("(")) {
            const int32_t open = Current().begin;
            std::vector<NodePtr> arguments = ParseCallArguments();
            if (arguments.size() != 1)
                RaiseError(kWrongArgumentCount, open, PreviousEnd(), itp::TypeName(type), "");
            init = std::move(arguments.front());
        }
        if (init != nullptr && type == kFormat) {
            const int32_t initBegin = init->Begin();
            const int32_t initEnd = init->End();
            init = std::make_unique<CFormatNew>(initBegin, initEnd, std::move(init));
        }
        declarations.push_back(std::make_unique<CDecl>(begin, PreviousEnd(), type, isConst,
                                                       name.text, NameId(name.text), name.begin,
                                                       name.end, std::move(init)));
        if (!IsPunct(",")) break;
        ++m_index;
    }
    Expect(";");
    if (declarations.size() == 1) return std::move(declarations.front());
    // Several declarators declare in the enclosing block: an unbraced list.
    struct CList final : CStatement {
        CList(int32_t b, int32_t e, std::vector<StatementPtr> items)
            : CStatement(b, e), m_items(std::move(items))
        {}
        SReturn CheckStatement(CCheck& check) override
        {
            for (StatementPtr& item : m_items) (void)item->CheckStatement(check);
            return {};
        }
        EFlow Exec(SRun& run) override
        {
            for (StatementPtr& item : m_items) (void)item->Exec(run);
            return EFlow::Normal;
        }
        void Dump(std::string& out) const override
        {
            out += "(decls";
            for (const StatementPtr& item : m_items) {
                out += ' ';
                item->Dump(out);
            }
            out += ')';
        }
        std::vector<StatementPtr> m_items;
    };
    return std::make_unique<CList>(begin, PreviousEnd(), std::move(declarations));
}

// if = "if" "(" expression ")" statement [ "else" statement ]
StatementPtr CParser::ParseIf()
{
    const int32_t begin = Take().begin;
    Expect("(");
    NodePtr condition = ParseExpression();
    Expect(")");
    StatementPtr then = ParseStatement(/*topLevel=*/false);
    StatementPtr otherwise;
    if (IsWord("else")) {
        ++m_index;
        otherwise = ParseStatement(/*topLevel=*/false);
    }
    return std::make_unique<CIf>(begin, PreviousEnd(), std::move(condition), std::move(then),
                                 std::move(otherwise));
}

// while = "while" "(" expression ")" statement
StatementPtr CParser::ParseWhile()
{
    const int32_t begin = Take().begin;
    Expect("(");
    NodePtr condition = ParseExpression();
    Expect(")");
    StatementPtr body = ParseStatement(/*topLevel=*/false);
    return std::make_unique<CLoop>(begin, PreviousEnd(), CLoop::EKind::While, nullptr,
                                   std::move(condition), nullptr, std::move(body));
}

// do = "do" statement "while" "(" expression ")" ";"
StatementPtr CParser::ParseDo()
{
    const int32_t begin = Take().begin;
    StatementPtr body = ParseStatement(/*topLevel=*/false);
    if (!IsWord("while")) Fail();
    ++m_index;
    Expect("(");
    NodePtr condition = ParseExpression();
    Expect(")");
    Expect(";");
    return std::make_unique<CLoop>(begin, PreviousEnd(), CLoop::EKind::DoWhile, nullptr,
                                   std::move(condition), nullptr, std::move(body));
}

// for = "for" "(" ( declaration | expressionstatement | ";" ) [ expression ] ";"
//       [ expression ] ")" statement
StatementPtr CParser::ParseFor()
{
    const int32_t begin = Take().begin;
    Expect("(");
    StatementPtr init;
    if (IsPunct(";"))
        ++m_index;
    else if (StartsDeclaration())
        init = ParseDeclaration();
    else
        init = ParseExpressionStatement(/*topLevel=*/false);
    NodePtr condition;
    if (!IsPunct(";")) condition = ParseExpression();
    Expect(";");
    NodePtr step;
    if (!IsPunct(")")) step = ParseExpression();
    Expect(")");
    StatementPtr body = ParseStatement(/*topLevel=*/false);
    return std::make_unique<CLoop>(begin, PreviousEnd(), CLoop::EKind::For, std::move(init),
                                   std::move(condition), std::move(step), std::move(body));
}

// return = "return" [ expression ] ";"
StatementPtr CParser::ParseReturn()
{
    const int32_t begin = Take().begin;
    NodePtr value;
    if (!IsPunct(";")) value = ParseExpression();
    Expect(";");
    return std::make_unique<CReturn>(begin, PreviousEnd(), std::move(value));
}

// expressionstatement = expression ";"
// At the top level of a code text, `conditional "="` at the end of the text
// is the waiting assignment instead.
StatementPtr CParser::ParseExpressionStatement(bool topLevel)
{
    CDepthGuard guard(*this);
    NodePtr target = ParseConditional();
    if (topLevel && IsPunct("=") && Ahead(1).kind == ETokenKind::End) {
        const int32_t begin = target->Begin();
        const int32_t end = Take().end;
        m_pending = std::make_unique<CPendingAssign>(m_text, begin, end, std::move(target), m_core);
        return nullptr;
    }
    NodePtr expression = ParseAssignmentRest(std::move(target));
    Expect(";");
    return std::make_unique<CExprStatement>(std::move(expression));
}

// expression = assignment
NodePtr CParser::ParseExpression() { return ParseAssignment(); }

// assignment = conditional [ ( "=" | "+=" | "-=" | "*=" | "/=" | "%=" | "&=" | "|="
//              | "^=" | "<<=" | ">>=" ) assignment ]
NodePtr CParser::ParseAssignment()
{
    CDepthGuard guard(*this);
    return ParseAssignmentRest(ParseConditional());
}

NodePtr CParser::ParseAssignmentRest(NodePtr target)
{
    if (Current().kind != ETokenKind::Punctuator) return target;
    const EOp* op = nullptr;
    if (!IsPunct("=")) {
        for (const SCompound& compound : kCompounds)
            if (Current().text == compound.text) op = &compound.op;
        if (op == nullptr) return target;
    }
    ++m_index;
    NodePtr value = ParseAssignment();
    const int32_t begin = target->Begin();
    const int32_t end = value->End();
    const CNode* t = target.get();
    const CNode* v = value.get();
    return Grown(std::make_unique<CAssign>(begin, end, op, std::move(target), std::move(value)),
                 {t, v});
}

// conditional = logicalor [ "?" expression ":" conditional ]
NodePtr CParser::ParseConditional()
{
    CDepthGuard guard(*this);
    NodePtr condition = ParseBinary(0);
    if (!IsPunct("?")) return condition;
    ++m_index;
    NodePtr yes = ParseExpression();
    Expect(":");
    NodePtr no = ParseConditional();
    const int32_t begin = condition->Begin();
    const int32_t end = no->End();
    const CNode* c = condition.get();
    const CNode* y = yes.get();
    const CNode* n = no.get();
    return Grown(std::make_unique<CConditional>(begin, end, std::move(condition), std::move(yes),
                                                std::move(no)),
                 {c, y, n});
}

// logicalor      = logicaland { "||" logicaland }
// logicaland     = bitor { "&&" bitor }
// bitor          = bitxor { "|" bitxor }
// bitxor         = bitand { "^" bitand }
// bitand         = equality { "&" equality }
// equality       = relational { ( "==" | "!=" ) relational }
// relational     = shift { ( "<" | ">" | "<=" | ">=" ) shift }
// shift          = additive { ( "<<" | ">>" ) additive }
// additive       = multiplicative { ( "+" | "-" ) multiplicative }
// multiplicative = unary { ( "*" | "/" | "%" ) unary }
// Each operand is read once and the operators between operands are taken
// while they bind at least as tightly as `level`: the same left-leaning trees,
// built in the same order, as one function per level would build.
NodePtr CParser::ParseBinary(int level)
{
    NodePtr left = ParseUnary();
    for (;;) {
        const SBinaryOp found = BinaryOpOf(Current());
        if (found.level < level) return left;
        ++m_index;
        NodePtr right = ParseBinary(found.level + 1);
        const int32_t begin = left->Begin();
        const int32_t end = right->End();
        const CNode* l = left.get();
        const CNode* r = right.get();
        left = Grown(
            std::make_unique<CBinary>(begin, end, found.op, std::move(left), std::move(right)),
            {l, r});
    }
}

// unary = ( "+" | "-" | "!" | "~" | "++" | "--" ) unary | postfix
NodePtr CParser::ParseUnary()
{
    CDepthGuard guard(*this);
    const SToken& token = Current();
    if (token.kind == ETokenKind::Punctuator) {
        const std::string_view op = token.text;
        if (op == "+" || op == "-" || op == "!" || op == "~") {
            ++m_index;
            NodePtr operand = ParseUnary();
            const CNode* o = operand.get();
            const int32_t end = operand->End();
            return Grown(std::make_unique<CUnary>(token.begin, end, op[0], std::move(operand)),
                         {o});
        }
        if (op == "++" || op == "--") {
            const bool increment = op == "++";
            ++m_index;
            NodePtr operand = ParseUnary();
            const CNode* o = operand.get();
            const int32_t end = operand->End();
            return Grown(std::make_unique<CIncDec>(token.begin, end, increment, /*prefix=*/true,
                                                   std::move(operand)),
                         {o});
        }
    }
    return ParsePostfix();
}

// postfix = primary { "." identifier "(" [ arguments ] ")" | "[" expression "]" | "++" | "--" }
NodePtr CParser::ParsePostfix()
{
    NodePtr node = ParsePrimary();
    for (;;) {
        const int32_t begin = node->Begin();
        const CNode* inner = node.get();
        if (IsPunct(".")) {
            ++m_index;
            if (Current().kind != ETokenKind::Identifier) Fail();
            const SToken& method = Take();
            if (!IsPunct("("))
                RaiseError(kNotImplemented, method.begin, method.end, "", "",
                           "member " + method.text);
            std::vector<NodePtr> arguments = ParseCallArguments();
            int32_t height = inner->Height();
            for (const NodePtr& argument : arguments) height = std::max(height, argument->Height());
            node = std::make_unique<CMethodCall>(begin, PreviousEnd(), std::move(node), method.text,
                                                 method.begin, std::move(arguments));
            if (height + 1 > kMaxTreeHeight) RaiseLimit(kTreeHeight, begin, PreviousEnd());
            node->SetHeight(height + 1);
        } else if (IsPunct("[")) {
            ++m_index;
            NodePtr index = ParseExpression();
            Expect("]");
            const CNode* i = index.get();
            node = Grown(std::make_unique<CSubscript>(begin, PreviousEnd(), std::move(node),
                                                      std::move(index)),
                         {inner, i});
        } else if (IsPunct("++") || IsPunct("--")) {
            const bool increment = Take().text == "++";
            node = Grown(std::make_unique<CIncDec>(begin, PreviousEnd(), increment,
                                                   /*prefix=*/false, std::move(node)),
                         {inner});
        } else if (IsPunct("->")) {
            RaiseError(kNotImplemented, Current().begin, Current().end, "", "", std::string("->"));
        } else {
            return node;
        }
    }
}

// callarguments = "(" [ assignment { "," assignment } ] ")"
int32_t CParser::NameId(const std::string& name)
{
    return m_nameIds.try_emplace(name, static_cast<int32_t>(m_nameIds.size())).first->second;
}

// The engine hands the oracle an IF node's list of look-ahead productions
// only while the node's condition is parsed, so a production call is
// reported here, not when the code is checked (which also happens again when
// it runs). The engine defines every production and declares every element
// before it parses code, so the name resolves as the check will resolve it:
// an element of the class scope hides a production of the same name.
void CParser::ReportProductionCall(const std::string& name) const
{
    CItp_PStatePlugin* oracle = m_core.GetOracle();
    if (oracle == nullptr || m_core.FindProduction(name) == nullptr) return;
    if (m_core.GetClassScope().LookupRef(name) != nullptr) return;
    if (m_expressionRoot)
        oracle->AddUsedLookAheadStartProd(name);
    else
        oracle->AddStartProdUsedByItp(name);
}

std::vector<NodePtr> CParser::ParseCallArguments()
{
    Expect("(");
    std::vector<NodePtr> arguments;
    if (IsPunct(")")) {
        ++m_index;
        return arguments;
    }
    for (;;) {
        arguments.push_back(ParseAssignment());
        if (IsPunct(")")) break;
        Expect(",");
    }
    ++m_index;
    return arguments;
}

// output = "out" "<<" additive { "<<" additive }
NodePtr CParser::ParseOutput(const SToken& out)
{
    std::vector<NodePtr> items;
    int32_t height = 0;
    while (IsPunct("<<")) {
        ++m_index;
        items.push_back(ParseBinary(kAdditiveLevel));
        height = std::max(height, items.back()->Height());
    }
    auto output = std::make_unique<COutput>(out.begin, PreviousEnd());
    for (NodePtr& item : items) output->Add(std::move(item));
    output->SetHeight(height + 1);
    return output;
}

// A word of kUnsupportedWords or a type name in place of a primary is error 34.
// primary = integer | floating | string { string } | character | "true" | "false"
//         | output | identifier [ callarguments ] | "(" expression ")"
NodePtr CParser::ParsePrimary()
{
    const SToken& token = Current();
    switch (token.kind) {
    case ETokenKind::Integer: {
        ++m_index;
        const bool fitsInt =
            !token.isUnsigned &&
            token.integer <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        return std::make_unique<CLiteral>(
            token.begin, token.end,
            MakeInt(static_cast<int64_t>(token.integer), fitsInt ? kInt : kUInt));
    }
    case ETokenKind::Floating:
        ++m_index;
        return std::make_unique<CLiteral>(
            token.begin, token.end, MakeFloating(token.floating, token.isFloat ? kFloat : kDouble));
    case ETokenKind::Character:
        ++m_index;
        return std::make_unique<CLiteral>(token.begin, token.end,
                                          MakeInt(static_cast<int64_t>(token.integer), kChar));
    case ETokenKind::String: {
        std::string text;
        while (Current().kind == ETokenKind::String) text += Take().text;
        return std::make_unique<CLiteral>(token.begin, PreviousEnd(), std::move(text));
    }
    case ETokenKind::Identifier: {
        // Most operands are names: the words are compared as views, which
        // look at the lengths first.
        const std::string_view word = token.text;
        if (word == "true" || word == "false") {
            ++m_index;
            return std::make_unique<CLiteral>(token.begin, token.end, MakeBool(word == "true"));
        }
        const EWordKind kind = WordKind(token.text);
        if (kind == EWordKind::Unsupported)
            RaiseError(kNotImplemented, token.begin, token.end, "", "", token.text);
        if (kind == EWordKind::Statement) Fail();  // a misplaced keyword is the offending token
        // format = "boost" "::" "format" callarguments
        if (StartsFormatExpression()) {
            m_index += 3;
            const int32_t open = Current().begin;
            std::vector<NodePtr> arguments = ParseCallArguments();
            if (arguments.size() != 1)
                RaiseError(kWrongArgumentCount, open, PreviousEnd(), "boost::format", "");
            const CNode* source = arguments.front().get();
            return Grown(std::make_unique<CFormatNew>(token.begin, PreviousEnd(),
                                                      std::move(arguments.front())),
                         {source});
        }
        // A type name where a value belongs is a pointer declaration ("int* p")
        // or a cast ("(int)x", "int(x)", "str()").
        if (word == "unsigned" || TypeCode(token.text) != 0) {
            const SToken& next = Ahead(1);
            const bool pointer =
                next.kind == ETokenKind::Punctuator && std::string_view(next.text) == "*";
            RaiseError(kNotImplemented, token.begin, token.end, "", "",
                       (pointer ? "pointer to " : "cast to ") + token.text);
        }
        ++m_index;
        if (word == "out" && IsPunct("<<")) return ParseOutput(token);
        if (IsPunct("(")) {
            std::vector<NodePtr> arguments = ParseCallArguments();
            int32_t height = 0;
            for (const NodePtr& argument : arguments) height = std::max(height, argument->Height());
            ReportProductionCall(token.text);
            NodePtr call = std::make_unique<CCall>(token.begin, PreviousEnd(), token.text,
                                                   std::move(arguments));
            if (height + 1 > kMaxTreeHeight) RaiseLimit(kTreeHeight, token.begin, PreviousEnd());
            call->SetHeight(height + 1);
            return call;
        }
        return std::make_unique<CName>(token.begin, token.end, token.text, NameId(token.text));
    }
    case ETokenKind::Punctuator:
        if (std::string_view(token.text) == "(") {
            ++m_index;
            NodePtr inner = ParseExpression();
            Expect(")");
            return inner;
        }
        break;
    case ETokenKind::End:
        break;
    }
    Fail();
}

}  // namespace ival
