// Code pieces compiled by the real script interpreter: faults in real code,
// found while parsing or type checking, land at their place in the user's
// text, with the field and page of the element that holds the code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverrordata.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "tests/support/language_guard.h"

namespace {

constexpr uint32_t kBoth = 0x1 | 0x40 | 0x80;  // local options: interpretable and exportable

class CodePiecesIvalrunTest : public ::testing::Test {
protected:
    // Loading happens once for the whole suite, whereas SetUp initialises the interpreter again
    // for each test.
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        // Comes before the scope is made, because the scope is built on the class scope that the
        // machine class hands out.
        CMVMachine::InitInterpreter();
        m_scope = std::make_unique<itp::CScopeLocal>(CMVMachine::StaticGetClassScope());
    }
    // Releases the scope before the next SetUp initialises the interpreter again, so no scope of
    // an earlier test is alive at that point.
    void TearDown() override { m_scope.reset(); }

    std::unique_ptr<itp::CScopeLocal> m_scope;
    CLanguageGuard m_language;
};

// Writes each entry as [text @start-end fField pPage], so a failed expectation shows what was
// reported and not just a wrong count.
std::string Dump(const CMVErrorData& errors)
{
    std::string text;
    for (int32_t i = 0; i < errors.GetErrorCount(); ++i) {
        const CMVError& e = errors.GetError(i);
        text += "[" + e.GetErrorString() + " @" + std::to_string(e.GetStartPos()) + "-" +
                std::to_string(e.GetEndPos()) + " f" + std::to_string(e.GetField()) + " p" +
                std::to_string(e.GetPage()) + "]";
    }
    return text;
}

TEST_F(CodePiecesIvalrunTest, AFaultInABodyIsReportedAtItsPlaceInTheSource)
{
    struct Row {
        std::string source;
        std::string fault;   // the source text where the fault starts
        bool whileChecking;  // found by the type check, not by the parse
    };
    // In the third row the interpreter sees int a = 1;int i = "x"; with the fault at 18. The
    // export-only section takes 10 characters and the opening {- takes 2, so it is expected at 18
    // + 12 = 30 in the source. In the last row the second k is at 11 of the interpreted text and 7
    // characters stand before that text, which gives 18.
    const std::vector<Row> rows = {
        {"int x = ;", ";", false},
        {"{_/* generated */_}int x = ;", ";", false},
        {"int a = 1;{_gen();_}{-int i = \"x\";-}", "\"x\"", true},
        {"int a = 1;{-return b;-}", "b;", true},
        {"{_a_}{=int k; int k;=}", "k;=}", true},
    };
    // The page decides the field of an error in a body: page 1 leads to field 3, pages 5 and 8 to
    // field 2.
    for (const uint8_t page : {uint8_t{1}, uint8_t{5}, uint8_t{8}}) {
        for (const Row& row : rows) {
            CMVErrorData errors;
            CMemberFunctionImpl code(kBoth, page, &errors);
            ASSERT_TRUE(code.SeparateTextCode(row.source.data(),
                                              row.source.data() + row.source.size(), "elem", 0))
                << Dump(errors);
            CMVMachineCallable machine;
            const bool parsed = code.ParseMachine(&machine, "elem", 0, nullptr, false);
            bool ok = true;
            itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
            // The type check runs only on a body that was parsed. After a parse error ok therefore
            // keeps its start value true, and after a good parse the check has to turn it to
            // false, which is why ok is expected to be the opposite of parsed.
            if (parsed) code.CheckBodyTypes(&scope, &machine, "elem", 0, ok);
            EXPECT_EQ(parsed, row.whileChecking) << row.source;
            EXPECT_EQ(ok, !parsed) << row.source;
            ASSERT_EQ(errors.GetErrorCount(), 1) << row.source << Dump(errors);
            const CMVError& error = errors.GetError(0);
            // find returns the first match, so each fault text has to be long enough to be unique:
            // "k;=}" finds the second k at 18, whereas "k;" would find the first one at 11.
            EXPECT_EQ(error.GetStartPos(), static_cast<int32_t>(row.source.find(row.fault)))
                << row.source << Dump(errors);
            EXPECT_EQ(error.GetField(), page == 1 ? 3 : 2) << row.source;
            EXPECT_EQ(error.GetPage(), page) << row.source;
            EXPECT_EQ(error.GetRulename(), "elem");
            EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
        }
    }
}

TEST_F(CodePiecesIvalrunTest, DeclarationsAndReturnTypesAreParsedFromTheirInterpretedPart)
{
    CMVErrorData errors;
    CMemberFunctionImpl code(kBoth, 8, &errors);
    ASSERT_TRUE(code.SeparateParamDeclCode("{_/* gen */_}int a, str b", "elem", 0));
    ASSERT_TRUE(code.SeparateReturnTypeCode("{_gen_}str", "elem", 0));
    CMVMachineCallable machine;
    // The parser gets "int a, str b" and "str" without the generated sections in front. Both
    // results are kept in the same machine, from which the return type is read below.
    EXPECT_TRUE(code.ParseParamDecl(&machine, "elem", 0, nullptr)) << Dump(errors);
    EXPECT_TRUE(code.ParseReturntype(&machine, "elem", 0, nullptr)) << Dump(errors);
    EXPECT_EQ(machine.GetReturntype(), itp::Code(itp::ETypeCode::Str));
    EXPECT_TRUE(code.DefaultParamsToScope(m_scope.get(), &machine, "elem")) << Dump(errors);
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

TEST_F(CodePiecesIvalrunTest, AParameterThatCannotBeEnteredIsReportedWithTheErrorsOwnField)
{
    CMVErrorData errors;
    CMemberFunctionImpl code(kBoth, 8, &errors);
    ASSERT_TRUE(code.SeparateParamDeclCode("int a, mstrfun f", "elem", 0));
    CMVMachineCallable machine;
    ASSERT_TRUE(code.ParseParamDecl(&machine, "elem", 0, nullptr)) << Dump(errors);
    // The declaration itself parses; the refusal comes only when the parameters are entered into
    // the scope. The entry carries field 2, whereas a parse error in a parameter declaration
    // carries field 5.
    EXPECT_FALSE(code.DefaultParamsToScope(m_scope.get(), &machine, "elem"));
    ASSERT_EQ(errors.GetErrorCount(), 1) << Dump(errors);
    EXPECT_EQ(errors.GetError(0).GetField(), 2);
    EXPECT_EQ(errors.GetError(0).GetPage(), 8);
    EXPECT_EQ(errors.GetError(0).GetHlpCtx(), HlpCtxFromIDS(29, EHlpCtxKind::Itp));
}

TEST_F(CodePiecesIvalrunTest, FaultsInDeclarationsCarryTheirFieldOnEveryPage)
{
    struct Row {
        std::string parameters, returntype;
        std::string fault;  // where the fault starts in the faulty text
        int32_t field;
    };
    // Both generated sections take 7 characters. In the first row the second comma is at 7 of the
    // interpreted text and so at 14 in the source; in the second row the unknown type starts right
    // after the section, at 7.
    const std::vector<Row> rows = {
        {"{_gen_}int a, , int b", "", ", int b", 5},
        {"{_gen_}int a", "{_gen_}nosuchtype", "nosuchtype", 4},
    };
    for (const uint8_t page : {uint8_t{1}, uint8_t{5}}) {
        for (const Row& row : rows) {
            CMVErrorData errors;
            CMemberFunctionImpl code(kBoth, page, &errors);
            ASSERT_TRUE(code.SeparateParamDeclCode(row.parameters, "elem", 0));
            ASSERT_TRUE(code.SeparateReturnTypeCode(row.returntype, "elem", 0));
            CMVMachineCallable machine;
            // The return type is parsed only if the parameters were accepted, so a row yields one
            // error at most from each of its texts and the first row never gets to its empty
            // return type.
            const bool declared = code.ParseParamDecl(&machine, "elem", 0, nullptr) &&
                                  code.ParseReturntype(&machine, "elem", 0, nullptr);
            EXPECT_FALSE(declared) << row.parameters << row.returntype;
            ASSERT_EQ(errors.GetErrorCount(), 1) << Dump(errors);
            const CMVError& error = errors.GetError(0);
            const std::string& faulty = row.field == 5 ? row.parameters : row.returntype;
            EXPECT_EQ(error.GetStartPos(), static_cast<int32_t>(faulty.find(row.fault)))
                << Dump(errors);
            EXPECT_EQ(error.GetField(), row.field);
            EXPECT_EQ(error.GetPage(), page);
        }
    }
}

TEST_F(CodePiecesIvalrunTest, ArgumentsAreCountedAndTypedAgainstTheDeclarations)
{
    struct Row {
        std::string arguments;
        bool countCheck;
        bool parsed;        // ParseParamExpr's answer
        std::string fault;  // "" for no diagnostic; else where it lands: "offset" or "position"
    };
    // A missing argument is found at one of two stages: with countCheck set ParseParamExpr itself
    // answers false, otherwise it answers true and CheckParamTypes reports the fault. Wrong types,
    // as in the last row, pass the parse and are found by the type check.
    const std::vector<Row> rows = {
        {"1, \"s\"", true, true, ""},
        {"1", true, false, "offset"},
        {"1", false, true, "position"},  // the type check counts too
        {"\"s\", 2", true, true, "position"},
    };
    for (const Row& row : rows) {
        CMVErrorData errors;
        CMemberFunctionImpl declaration(kBoth, 5, &errors);
        CMemberFunctionImpl call(kBoth, 5, &errors);
        ASSERT_TRUE(declaration.SeparateParamDeclCode("int a, str b", "callee", 0));
        // One machine serves both objects: the declaration is parsed into it first, and the
        // arguments of the call are then counted and typed against that declaration.
        CMVMachineCallable machine;
        ASSERT_TRUE(declaration.ParseParamDecl(&machine, "callee", 0, nullptr));
        call.SetParameterExpr(row.arguments, true, false);
        EXPECT_EQ(call.ParseParamExpr(&machine, "callee", 6, row.countCheck, nullptr), row.parsed)
            << row.arguments << Dump(errors);
        if (row.parsed) {
            itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
            // The scope comes back even when a fault was reported, so the result does not tell
            // whether the arguments fit; the error list does.
            EXPECT_EQ(call.CheckParamTypes(&scope, &machine, "callee", 40), &scope);
        }
        if (row.fault.empty()) {
            EXPECT_EQ(errors.GetErrorCount(), 0) << row.arguments << Dump(errors);
            continue;
        }
        ASSERT_EQ(errors.GetErrorCount(), 1) << row.arguments << Dump(errors);
        const CMVError& error = errors.GetError(0);
        // The parse was given 6 and the type check 40, so the number shows which of them reported
        // the fault. Neither position points into the argument text.
        EXPECT_EQ(error.GetStartPos(), row.fault == "offset" ? 6 : 40) << Dump(errors);
        EXPECT_EQ(error.GetPage(), 5);
        EXPECT_EQ(error.GetField(), 2);
    }
}

TEST_F(CodePiecesIvalrunTest, WhatABodyReturnsIsComparedWithTheDeclaredType)
{
    // The messages are compared word for word below, so the language has to be fixed first.
    SetCurrentLanguage(ELanguage::English);
    struct Row {
        std::string returntype, body;
        bool undeclaredAllowed;
        std::string message;  // "" for none
    };
    // In the second row x is 1, but the check does not evaluate the condition: the path that skips
    // the if counts as one without a value. With no declared type, a returned value is an error
    // unless undeclaredAllowed is set, and a body that returns nothing is accepted.
    const std::vector<Row> rows = {
        {"int", "return 1;", false, ""},
        {"int", "int x = 1; if (x) return 1;", false,
         "There is at least one path on which no int value is returned"},
        {"int", "return \"s\";", false, "Incompatible return types: \"int\" and \"str\""},
        {"", "return 1;", false, "No return type declared"},
        {"", "return 1;", true, ""},
        {"", "int x = 1;", false, ""},
    };
    for (const Row& row : rows) {
        CMVErrorData errors;
        CMemberFunctionImpl code(kBoth, 1, &errors);
        ASSERT_TRUE(code.SeparateReturnTypeCode(row.returntype, "fun", 0));
        ASSERT_TRUE(
            code.SeparateTextCode(row.body.data(), row.body.data() + row.body.size(), "fun", 0));
        CMVMachineCallable machine;
        ASSERT_TRUE(code.ParseReturntype(&machine, "fun", 0, nullptr)) << Dump(errors);
        ASSERT_TRUE(code.ParseMachine(&machine, "fun", 0, nullptr, false)) << Dump(errors);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        // Starts as false, so the assertion after the check holds only if CheckBodyTypes itself
        // sets it to true.
        bool ok = false;
        const itp::CVariable result = code.CheckBodyTypes(&scope, &machine, "fun", 0, ok);
        ASSERT_TRUE(ok) << row.body << Dump(errors);
        // Compares the type of result with the one that ParseReturntype left in the machine, so
        // both earlier steps must have run on this machine. A mismatch is reported at the position
        // 9 given here, not at a place inside the body.
        code.CheckReturntype(&machine, result, row.undeclaredAllowed, 9, "fun");
        if (row.message.empty()) {
            EXPECT_EQ(errors.GetErrorCount(), 0) << row.body << Dump(errors);
            continue;
        }
        ASSERT_EQ(errors.GetErrorCount(), 1) << row.body << Dump(errors);
        EXPECT_EQ(errors.GetError(0).GetErrorString(), row.message);
        EXPECT_EQ(errors.GetError(0).GetStartPos(), 9);
        EXPECT_EQ(errors.GetError(0).GetField(), 3);
    }
}

}  // namespace
