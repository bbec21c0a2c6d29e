// The shape of the trees the script parser builds, read through the plug-in's
// one-line dump: precedence, associativity, declarations, statements and the
// positions of syntax errors. A tree that evaluates right by chance but has
// the wrong shape fails here.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "interpreter/mv_mverror.h"

namespace {

using DumpFunction = void (*)(const char*, const std::string&, std::string&);

// All tests share one handle to the plug-in library and one function pointer out of it, both
// static because the suite's set-up and tear-down are static. The fixture prepares no interpreter:
// a test only hands text to Dump and compares the returned string.
class SyntaxDumpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves the library's undefined functions while it loads, so an unresolved one
        // fails here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the
        // lookup of libraries loaded later. KIV_IVALRUN_DIR must expand to a string literal, as it
        // is joined to the file name by the preprocessor's literal concatenation.
        s_library = dlopen(KIV_IVALRUN_DIR "/libkiv_ivalrun.so", RTLD_NOW | RTLD_LOCAL);
        // A fatal assertion leaves the function, so dlsym is not reached with a null handle.
        ASSERT_NE(s_library, nullptr) << dlerror();
        // The cast checks nothing: DumpFunction must match the exported function's real signature.
        // References to std::string cross the boundary too, so the plug-in and this test have to
        // be built with the same string layout.
        s_dump = reinterpret_cast<DumpFunction>(dlsym(s_library, "ivalrun_DumpSyntax"));
        ASSERT_NE(s_dump, nullptr) << dlerror();
    }
    static void TearDownTestSuite()
    {
        // Tear-down may follow a failed load, hence the null test. After dlclose the function
        // pointer would point into unmapped code, so it is cleared along with the handle.
        if (s_library != nullptr) dlclose(s_library);
        s_library = nullptr;
        s_dump = nullptr;
    }

    // The dump of `text` read as `what`, or "error <id> at <offset>".
    static std::string Dump(const char* what, const std::string& text)
    {
        // Filled by the plug-in through the reference. When the parser throws, anything already
        // written here is dropped and only the error text is returned.
        std::string dump;
        try {
            // The value of `what` selects the grammar: the tests use "expression", "code",
            // "parameters" and "arguments".
            s_dump(what, text, dump);
        } catch (const itp::CICppError& error) {
            // Only the start of the error's range is reported, which keeps an expected value as
            // short as "error 41 at 3".
            return "error " + std::to_string(error.m_code) + " at " +
                   std::to_string(error.GetStartPos());
        }
        return dump;
    }

    static void* s_library;
    static DumpFunction s_dump;
};

void* SyntaxDumpTest::s_library = nullptr;
DumpFunction SyntaxDumpTest::s_dump = nullptr;

// One input and the exact dump expected for it, shared by the tests whose rows all use a single
// grammar. Comparison is by whole string, so blanks and parentheses in the dump count.
struct Row {
    const char* text;
    const char* dump;
};

// A dump is written operator first, with parentheses around each operation, so the nesting shows
// the grouping. 1 - 2 - 3 must give (- (- 1 2) 3), which is -4; grouped from the right it would be
// 2. Assignment and ?: are the ones that group from the right.
TEST_F(SyntaxDumpTest, ExpressionsBindByPrecedenceAndAssociativity)
{
    // A minus with one operand is the sign and with two the subtraction, so "+a - -1" shows both
    // and the literal is not folded into -1. Postfix steps are named post++ and post-- to tell
    // them from the prefix forms. Redundant parentheses leave no trace: ((a)) is just a.
    const Row rows[] = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
        {"1 - 2 - 3", "(- (- 1 2) 3)"},
        {"8 / 4 % 3 * 2", "(* (% (/ 8 4) 3) 2)"},
        {"a = b = 3", "(= a (= b 3))"},
        {"a += b -= 1", "(+= a (-= b 1))"},
        {"a <<= 1 | 2", "(<<= a (| 1 2))"},
        {"a || b && c", "(|| a (&& b c))"},
        {"a && b || c", "(|| (&& a b) c)"},
        {"a | b ^ c & d", "(| a (^ b (& c d)))"},
        {"a & b == c", "(& a (== b c))"},
        {"a == b < c", "(== a (< b c))"},
        {"a < b == c >= d", "(== (< a b) (>= c d))"},
        {"a != b != c", "(!= (!= a b) c)"},
        {"1 << 2 + 3", "(<< 1 (+ 2 3))"},
        {"1 < 2 << 3", "(< 1 (<< 2 3))"},
        {"a >> 1 >> 2", "(>> (>> a 1) 2)"},
        {"a ? b : c ? d : e", "(? a b (? c d e))"},
        {"a ? b = 1 : c", "(? a (= b 1) c)"},
        {"a || b ? c : d", "(? (|| a b) c d)"},
        {"x = a ? b : c", "(= x (? a b c))"},
        {"-a * b", "(* (- a) b)"},
        {"!a && ~b", "(&& (! a) (~ b))"},
        {"- -a", "(- (- a))"},
        {"+a - -1", "(- (+ a) (- 1))"},
        {"++a * b--", "(* (++ a) (post-- b))"},
        {"--a++", "(-- (post++ a))"},
        {"s.substr(1, 2).size() + 1", "(+ (. (. s substr 1 2) size) 1)"},
        {"-s.size()", "(- (. s size))"},
        {"s[i + 1] == 'x'", "(== ([] s (+ i 1)) 'x')"},
        {"f(1, g(2), 3 + 4)", "(call f 1 (call g 2) (+ 3 4))"},
        {"f()", "(call f)"},
        {"xState.str(2, false)", "(. xState str 2 false)"},
        {"((a))", "a"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed text names the row
    // that failed.
    for (const Row& row : rows) EXPECT_EQ(Dump("expression", row.text), row.dump) << row.text;
}

// Written without blanks, each operator is the longest punctuator that
// begins there, whichever other punctuators begin with the same byte.
TEST_F(SyntaxDumpTest, OperatorsWrittenTogetherTakeTheLongestPunctuator)
{
    // Operators sharing a first byte stand together, longest first. Were "a<<=b" cut after "<<",
    // the "=" left over could not begin an operand and the row would give an error instead of a
    // tree.
    const Row rows[] = {
        {"a<<=b", "(<<= a b)"}, {"a<<b", "(<< a b)"},       {"a<=b", "(<= a b)"},
        {"a<b", "(< a b)"},     {"a>>=b", "(>>= a b)"},     {"a>>b", "(>> a b)"},
        {"a>=b", "(>= a b)"},   {"a>b", "(> a b)"},         {"a==b", "(== a b)"},
        {"a=b", "(= a b)"},     {"a!=b", "(!= a b)"},       {"!a", "(! a)"},
        {"a&&b", "(&& a b)"},   {"a&=b", "(&= a b)"},       {"a&b", "(& a b)"},
        {"a||b", "(|| a b)"},   {"a|=b", "(|= a b)"},       {"a|b", "(| a b)"},
        {"a+=b", "(+= a b)"},   {"a++", "(post++ a)"},      {"a+b", "(+ a b)"},
        {"a-=b", "(-= a b)"},   {"a--", "(post-- a)"},      {"a-b", "(- a b)"},
        {"a*=b", "(*= a b)"},   {"a*b", "(* a b)"},         {"a/=b", "(/= a b)"},
        {"a/b", "(/ a b)"},     {"a%=b", "(%= a b)"},       {"a%b", "(% a b)"},
        {"a^=b", "(^= a b)"},   {"a^b", "(^ a b)"},         {"a?b:c", "(? a b c)"},
        {"~a", "(~ a)"},        {"f(a,b)", "(call f a b)"}, {"s[a]", "([] s a)"},
    };
    for (const Row& row : rows) EXPECT_EQ(Dump("expression", row.text), row.dump) << row.text;
}

// The dump has to show the type as well as the value: 4294967295 exceeds a signed 32-bit int and
// comes back with a u, and 1.5e2 is printed as 150.0 so that it cannot be taken for an int.
TEST_F(SyntaxDumpTest, LiteralsKeepTheirTypeAndValue)
{
    // Backslashes are doubled for C++, so the script itself sees '\n' or \x01. Number bases are
    // gone from the tree: 0x1F is 31 and 010, being octal, is 8. Neighbouring string literals
    // become one node.
    const Row rows[] = {
        {"7", "7"},
        {"7u", "7u"},
        {"4294967295", "4294967295u"},
        {"0x1F + 010", "(+ 31 8)"},
        {"2.5", "2.5"},
        {"1.5e2", "150.0"},
        {"2.5f", "2.5f"},
        {"true || false", "(|| true false)"},
        {"'a'", "'a'"},
        {"'\\n'", "'\\n'"},
        {"'\\''", "'\\''"},
        {"\"a\" \"b\"", "\"ab\""},
        {"\"q\\\"\\x01\\t\"", "\"q\\\"\\x01\\t\""},
    };
    for (const Row& row : rows) EXPECT_EQ(Dump("expression", row.text), row.dump) << row.text;
}

// Statements of one text are dumped side by side, separated by a blank, and blocks appear in
// braces.
TEST_F(SyntaxDumpTest, StatementsAndDeclarationsKeepTheirParts)
{
    // The operands of an out statement form a flat list, so a real shift needs parentheses to
    // survive as (<< 1 2). Several declarators are wrapped in decls, a single one is not. An else
    // belongs to the nearest if, and _ stands for an omitted part of a for. A text ending right
    // after "s =" is accepted as pending=, an assignment still lacking its right side.
    const Row rows[] = {
        {"", ""},
        {"out << a << 1 + 2 << endl;", "(out a (+ 1 2) endl)"},
        {"out << (1 << 2) << s.size();", "(out (<< 1 2) (. s size))"},
        {"int x = 1, y;", "(decls (decl int x 1) (decl int y))"},
        {"const str s(\"a\");", "(decl const str s \"a\")"},
        {"unsigned int u; unsigned v = 1; unsigned long w;",
         "(decl unsigned int u) (decl unsigned int v 1) (decl unsigned long w)"},
        {"node n = m; State t = xState;", "(decl node n m) (decl State t xState)"},
        {"int i; i = 2;", "(decl int i) (= i 2)"},
        {"{ int a; { } ; }", "{(decl int a) {} ;}"},
        {"if (a) b = 1; else if (c) b = 2; else b = 3;", "(if a (= b 1) (if c (= b 2) (= b 3)))"},
        {"if (a) if (b) x = 1; else x = 2;", "(if a (if b (= x 1) (= x 2)))"},
        {"if (a) { x = 1; } else { }", "(if a {(= x 1)} {})"},
        {"while (i < 3) i++;", "(while (< i 3) (post++ i))"},
        {"do { i++; } while (i < 3);", "(do {(post++ i)} (< i 3))"},
        {"for (int i = 0; i < 3; i++) continue;",
         "(for (decl int i 0) (< i 3) (post++ i) continue)"},
        {"for (i = 0; ; ) break;", "(for (= i 0) _ _ break)"},
        {"for (;;) { }", "(for _ _ _ {})"},
        {"return;", "(return)"},
        {"return a + 1;", "(return (+ a 1))"},
        {"x = 1; s =", "(= x 1) (pending= s)"},
        {"s =", "(pending= s)"},
    };
    for (const Row& row : rows) EXPECT_EQ(Dump("code", row.text), row.dump) << row.text;
}

TEST_F(SyntaxDumpTest, ParameterAndArgumentListsGiveOneTreeEach)
{
    // A default value follows the parameter's name as a full expression tree, here 7 * 2
    // unevaluated.
    EXPECT_EQ(Dump("parameters", "int a, const str& b, int c = 7 * 2"),
              "(param int a) (param const str& b) (param int c (* 7 2))");
    EXPECT_EQ(Dump("parameters", "node n"), "(param node n)");
    // A comma separates arguments and is no operator here, while a = b stays one argument holding
    // an assignment.
    EXPECT_EQ(Dump("arguments", "1 + 1, \"x\", a = b"), "(+ 1 1) \"x\" (= a b)");
}

// The last rows end inside an operator that a longer one begins with, or
// hold a byte that begins no token.
TEST_F(SyntaxDumpTest, SyntaxErrorsPointAtTheOffendingToken)
{
    // Unlike Row, this names the grammar as well, because the rows switch between all four.
    struct ErrorRow {
        const char* what;
        const char* text;
        const char* error;
    };
    // Offsets count from 0. In "a = = 1" the second = is at 4. When the text ends too early the
    // offset is its length, so "1 +" gives 3 and "{ int a; " gives 9. Errors about a declared type
    // point at the type's name, which is why "int 5;" reports 0 and not 4.
    const ErrorRow rows[] = {
        {"expression", "1 +", "error 41 at 3"},     {"expression", "(1 + 2", "error 41 at 6"},
        {"expression", "a = = 1", "error 41 at 4"}, {"expression", "f(1,)", "error 41 at 4"},
        {"expression", "a ? b", "error 41 at 5"},   {"expression", "1 2", "error 41 at 2"},
        {"expression", "x.y", "error 34 at 2"},     {"expression", "a -> b", "error 34 at 2"},
        {"code", "int x = ;", "error 41 at 8"},     {"code", "if (a) else", "error 41 at 7"},
        {"code", "{ int a; ", "error 41 at 9"},     {"code", "x = 1", "error 41 at 5"},
        {"code", "while (a) ", "error 41 at 10"},   {"code", "do x++; (a);", "error 41 at 8"},
        {"code", "int& r = x;", "error 34 at 0"},   {"code", "int 5;", "error 34 at 0"},
        {"code", "x = else;", "error 41 at 4"},     {"expression", "a + while", "error 41 at 4"},
        {"code", "strange x;", "error 41 at 8"},    {"code", "vint::nope c;", "error 63 at 0"},
        {"parameters", "int a,", "error 41 at 6"},  {"parameters", "int a b", "error 41 at 6"},
        {"arguments", "1,", "error 41 at 2"},       {"expression", "a <", "error 41 at 3"},
        {"expression", "a <<", "error 41 at 4"},    {"expression", "a !", "error 41 at 2"},
        {"expression", "a @ b", "error 41 at 2"},
    };
    for (const ErrorRow& row : rows) EXPECT_EQ(Dump(row.what, row.text), row.error) << row.text;
}

}  // namespace
