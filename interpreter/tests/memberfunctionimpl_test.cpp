// The code pieces of an element: setting and separating them, reading them
// back, and how every failure of parsing and type checking becomes one
// diagnostic with the field, page and positions of the user's text.
#include "interpreter/memberfunctionimpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "runtime/message.h"
#include "tests/support/language_guard.h"

namespace {

constexpr uint32_t kLocalBoth = 0x1 | 0x40 | 0x80;  // local options: interpretable and exportable

// The first three kinds can become diagnostics, depending on the operation; Other is a standard
// exception that the code pieces must let through.
enum class EThrow { Itp, Parse, What, Other };
// RunOperation needs a case for each value. Without one the outcome keeps its default answer of
// true, which the row loop rejects wherever a diagnostic is expected.
enum class EOp {
    ParseParamDecl,
    ParseParamExpr,
    ParseReturntype,
    ParseMachine,
    ParseExpression,
    DefaultParamsToScope,
    CheckBodyTypes,
    CheckParamTypes
};

// The ids must have help contexts that differ between the interpreter and the parse kind; the test
// asserts this before it uses them.
constexpr int32_t kItpId = 18;
constexpr int32_t kParseId = 35;
constexpr int32_t kErrorFieldIndex = 7;  // an interpreter error's own field index

// A machine whose every operation of the code pieces fails as told: an
// interpreter error at 1 to 2, a parse error ending at 3, or an engine failure.
class CFailingMachine : public CMVMachineCallable {
public:
    // The kind is fixed for the machine's lifetime, so the rows build a new machine each time.
    explicit CFailingMachine(EThrow kind) : m_kind(kind) {}
    void ParseParamDecls(const std::string&, CItp_PStatePlugin*) override { Fail(); }
    void ParseParamExprs(const std::string&, const std::string&, bool, CItp_PStatePlugin*) override
    {
        Fail();
    }
    void ParseReturntypeDecls(const std::string&, CItp_PStatePlugin*) override { Fail(); }
    bool Parse(const std::string&, CItp_PStatePlugin*) override { return Fail(); }
    bool ParseExpression(const std::string&, CItp_PStatePlugin*) override { return Fail(); }
    void DefaultParamsToScope(itp::CScopeBase*) override { Fail(); }
    itp::CVariable CheckBodyTypes(itp::CScopeBase*) override
    {
        Fail();
        return itp::CVariable();
    }
    itp::CScopeBase* CheckParamTypes(itp::CScopeBase*, const std::string&) override
    {
        Fail();
        return nullptr;
    }

private:
    // Returns bool so that the overrides with a boolean answer can return the call directly. The
    // four kinds all throw, so the final return serves only to complete the function.
    bool Fail() const
    {
        switch (m_kind) {
        // The error starts at 1; its end and field index are set afterwards. The field 7 differs
        // from the fields 2 to 5 that the code pieces choose themselves, so a 7 in a diagnostic
        // shows that the error's own field was kept.
        case EThrow::Itp: {
            itp::CICppError error("itp says", kItpId, 1);
            error.SetEndPos(2);
            error.SetFieldIndex(kErrorFieldIndex);
            throw error;
        }
        case EThrow::Parse:
            // Both ends of the expected diagnostic come from the 3; the 0 does not show up in the
            // rows.
            throw morva::CMV_ParseError("parse says", 0, 3, nullptr, nullptr, kParseId);
        case EThrow::What:
            // This failure carries text but no place, which is why its rows expect positions 0 to
            // 0 and help context 0.
            throw CWhatError("engine says");
        case EThrow::Other:
            throw std::out_of_range("not ours");
        }
        return true;
    }
    EThrow m_kind;
};

// Code pieces of every kind, separated so that positions map non-trivially:
//   text "a{_b_}c{-d-}e"   interpreted "acde", stretches (0,1) (6,7) (9,10) (12,13)
//   parameters "{-int a-}" interpreted "int a", stretch (2,7)
//   return type "{_x_}int" interpreted "int", stretch (5,8)
//   parameter expression set directly: positions map to themselves
void Fill(CMemberFunctionImpl& code)
{
    // Text in {_ _} is exported only, text in {- -} is interpreted only, and plain text is both.
    // So b drops out of the interpreted "acde", whose letters lie at 0, 6, 9 and 12 of the user's
    // text. A position on the border of two stretches maps to the end of the earlier one: 2
    // becomes 7, not 9, 3 becomes 10 and 4 becomes 13.
    const std::string text = "a{_b_}c{-d-}e";
    // A failed ASSERT leaves only this function, not the calling test, and it requires a void
    // return type.
    ASSERT_TRUE(code.SeparateTextCode(text.data(), text.data() + text.size(), "rule", 0));
    // The stretch begins at 2, so the shifted positions 2, 3 and 4 become 4, 5 and 6.
    ASSERT_TRUE(code.SeparateParamDeclCode("{-int a-}", "rule", 0));
    // The stretch begins at 5, so 2 and 3 become 7 and 8. Position 4 lies beyond the three letters
    // of "int" and is passed on as 4.
    ASSERT_TRUE(code.SeparateReturnTypeCode("{_x_}int", "rule", 0));
    code.SetParameterExpr("1, 2", true, false);
}

// The answer starts as true, so a false seen by the test was written by the operation, except for
// CheckParamTypes, where RunOperation sets it.
struct SOutcome {
    bool answer = true;  // the operation's boolean answer (CheckBodyTypes: its ok flag)
    bool rethrown = false;
};

// Calls one operation and records whether its exception came through. In that case the answer
// means nothing, and the row loop does not look at it.
SOutcome RunOperation(EOp op, CMemberFunctionImpl& code, CFailingMachine& machine, int32_t offset)
{
    SOutcome outcome;
    try {
        switch (op) {
        case EOp::ParseParamDecl:
            outcome.answer = code.ParseParamDecl(&machine, "rule", offset, nullptr);
            break;
        case EOp::ParseParamExpr:
            outcome.answer = code.ParseParamExpr(&machine, "rule", offset, true, nullptr);
            break;
        case EOp::ParseReturntype:
            outcome.answer = code.ParseReturntype(&machine, "rule", offset, nullptr);
            break;
        case EOp::ParseMachine:
            outcome.answer = code.ParseMachine(&machine, "rule", offset, nullptr, false);
            break;
        case EOp::ParseExpression:
            outcome.answer = code.ParseExpression(&machine, "rule", offset, nullptr, false);
            break;
        case EOp::DefaultParamsToScope:
            // This call takes no offset, so the error's positions 1 and 2 arrive unshifted.
            outcome.answer = code.DefaultParamsToScope(nullptr, &machine, "rule");
            break;
        case EOp::CheckBodyTypes: {
            const itp::CVariable result =
                code.CheckBodyTypes(nullptr, &machine, "rule", offset, outcome.answer);
            EXPECT_EQ(result.GetValType(), 0);
            break;
        }
        case EOp::CheckParamTypes: {
            int scope = 0;  // any address: the failing machine never looks at it
            // The address must not be null, so that getting the given scope back can be told from
            // a null result.
            auto* given = reinterpret_cast<itp::CScopeBase*>(&scope);
            EXPECT_EQ(code.CheckParamTypes(given, &machine, "rule", 42), given);
            // The operation has no boolean answer, so false is set by hand to satisfy the check
            // shared by the rows.
            outcome.answer = false;
            break;
        }
        }
    } catch (...) {
        // Catches every type, since the exception that passes through may be a parse error as well
        // as the foreign one.
        outcome.rethrown = true;
    }
    return outcome;
}

TEST(MemberFunctionImplTest, EveryFailureBecomesOneDiagnosticAtItsPlace)
{
    const int32_t itpHelp = HlpCtxFromIDS(kItpId, EHlpCtxKind::Itp);
    const int32_t parseHelp = HlpCtxFromIDS(kParseId, EHlpCtxKind::Parse);
    // If the two kinds gave the same number, a lookup with the wrong kind would go unnoticed in
    // the rows.
    ASSERT_NE(itpHelp, HlpCtxFromIDS(kItpId, EHlpCtxKind::Parse));
    ASSERT_NE(parseHelp, HlpCtxFromIDS(kParseId, EHlpCtxKind::Itp));
    struct Row {
        EOp op;
        EThrow kind;
        uint8_t page;
        // Expected diagnostic; field -1: none, the exception passes through.
        int32_t field;
        // Kept apart from the element's page because some operations report on a fixed one: an
        // element on page 8 whose defaults fail with an engine error is reported on page 25.
        uint8_t diagnosticPage;
        // Traced for the first row: positions 1 and 2 plus offset 1 are 2 and 3, which the text
        // maps to 7 and 10. For a parse error 3 plus 1 is 4, which maps to 13 for both ends.
        int32_t start, end;
        int32_t hlpCtx;
    };
    using O = EOp;
    using T = EThrow;
    // Offset 1 throughout: interpreter positions 1 and 2 become 2 and 3, the
    // parse error's end 3 becomes 4, each then mapped through its piece.
    const std::vector<Row> rows = {
        // The body: field 3 for a member function, 2 elsewhere; mapped through the text.
        {O::ParseMachine, T::Itp, 1, 3, 1, 7, 10, itpHelp},
        {O::ParseMachine, T::Itp, 5, 2, 5, 7, 10, itpHelp},
        {O::ParseMachine, T::Parse, 5, 2, 5, 13, 13, parseHelp},
        {O::ParseMachine, T::What, 8, 2, 8, 0, 0, 0},
        {O::ParseMachine, T::Other, 5, -1, 0, 0, 0, 0},
        {O::ParseExpression, T::Itp, 1, 3, 1, 7, 10, itpHelp},
        {O::ParseExpression, T::Parse, 5, 2, 5, 13, 13, parseHelp},
        {O::ParseExpression, T::What, 1, 3, 1, 0, 0, 0},
        // Parameters: field 5 on every page; mapped through the declaration.
        {O::ParseParamDecl, T::Itp, 1, 5, 1, 4, 5, itpHelp},
        {O::ParseParamDecl, T::Parse, 5, 5, 5, 6, 6, parseHelp},
        {O::ParseParamDecl, T::What, 8, 5, 8, 0, 0, 0},
        {O::ParseParamDecl, T::Other, 8, -1, 0, 0, 0, 0},
        // Return type: field 4 on every page; a position past the stretch stays.
        {O::ParseReturntype, T::Itp, 1, 4, 1, 7, 8, itpHelp},
        {O::ParseReturntype, T::Parse, 5, 4, 5, 4, 4, parseHelp},
        {O::ParseReturntype, T::What, 5, 4, 5, 0, 0, 0},
        // Parameter expression: the body's field; set directly, so unmapped.
        {O::ParseParamExpr, T::Itp, 1, 3, 1, 2, 3, itpHelp},
        {O::ParseParamExpr, T::Parse, 5, 2, 5, 4, 4, parseHelp},
        {O::ParseParamExpr, T::What, 8, 2, 8, 0, 0, 0},
        // Type check of the body: mapped like its parse; parse errors are not its own.
        {O::CheckBodyTypes, T::Itp, 1, 3, 1, 7, 10, itpHelp},
        {O::CheckBodyTypes, T::Itp, 5, 2, 5, 7, 10, itpHelp},
        {O::CheckBodyTypes, T::What, 1, 3, 1, 0, 0, 0},
        {O::CheckBodyTypes, T::Parse, 5, -1, 0, 0, 0, 0},
        // Defaults: the error's own field and positions, unmapped; failures on page 25.
        {O::DefaultParamsToScope, T::Itp, 8, kErrorFieldIndex, 8, 1, 2, itpHelp},
        {O::DefaultParamsToScope, T::What, 8, 2, 25, 0, 0, 0},
        {O::DefaultParamsToScope, T::Parse, 8, -1, 0, 0, 0, 0},
        // A call's parameter types: at the given position on page 5 whatever the page.
        {O::CheckParamTypes, T::Itp, 1, kErrorFieldIndex, 5, 42, 42, itpHelp},
        {O::CheckParamTypes, T::Itp, 8, kErrorFieldIndex, 5, 42, 42, itpHelp},
        {O::CheckParamTypes, T::What, 1, 2, 25, 0, 0, 0},
        {O::CheckParamTypes, T::Parse, 5, -1, 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // A fresh list for each row keeps the count of one diagnostic meaningful. It is declared
        // before the code pieces, which receive its address, and so is destroyed after them.
        CMVErrorData errors;
        CMemberFunctionImpl code(kLocalBoth, row.page, &errors);
        Fill(code);
        // Separating the pieces can fail as well; a diagnostic from there would be mistaken for
        // one of the operation.
        ASSERT_EQ(errors.GetErrorCount(), 0);
        CFailingMachine machine(row.kind);
        const SOutcome outcome = RunOperation(row.op, code, machine, 1);
        // A passing exception must leave the list empty: the failure is either reported or handed
        // on, not both.
        if (row.field < 0) {
            EXPECT_TRUE(outcome.rethrown) << "row " << i;
            EXPECT_EQ(errors.GetErrorCount(), 0) << "row " << i;
            continue;
        }
        EXPECT_FALSE(outcome.rethrown) << "row " << i;
        EXPECT_FALSE(outcome.answer) << "row " << i;
        // Stops the test on a wrong count, because the next line reads entry 0.
        ASSERT_EQ(errors.GetErrorCount(), 1) << "row " << i;
        const CMVError& error = errors.GetError(0);
        EXPECT_EQ(error.GetRulename(), "rule") << "row " << i;
        EXPECT_EQ(error.GetField(), row.field) << "row " << i;
        EXPECT_EQ(error.GetPage(), row.diagnosticPage) << "row " << i;
        EXPECT_EQ(error.GetStartPos(), row.start) << "row " << i;
        EXPECT_EQ(error.GetEndPos(), row.end) << "row " << i;
        EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError) << "row " << i;
        EXPECT_EQ(error.GetHlpCtx(), row.hlpCtx) << "row " << i;
        // Rows of kind Other have field -1 and have left the loop body by now, so the last branch
        // stands for What alone.
        const char* text = row.kind == T::Itp     ? "itp says"
                           : row.kind == T::Parse ? "parse says"
                                                  : "engine says";
        EXPECT_EQ(error.GetErrorString(), text) << "row " << i;
    }
}

TEST(MemberFunctionImplTest, ErrorsInAnAbsentPieceLandAtZero)
{
    CMVErrorData errors;
    // Fill is not called, so there is no stretch to map through. The shifted positions 2 and 3
    // therefore become 0, unlike a position beyond an existing stretch, which is kept.
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    CFailingMachine machine(EThrow::Itp);
    EXPECT_FALSE(code.ParseParamDecl(&machine, "rule", 1, nullptr));
    EXPECT_FALSE(code.ParseReturntype(&machine, "rule", 1, nullptr));
    // Starts as true so that the false below must come from the call.
    bool ok = true;
    code.CheckBodyTypes(nullptr, &machine, "rule", 1, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(errors.GetErrorCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(errors.GetError(i).GetStartPos(), 0) << i;
        EXPECT_EQ(errors.GetError(i).GetEndPos(), 0) << i;
    }
}

// A machine that only records whether it was marked parsed.
class CParsedProbe : public CMVMachineCallable {
public:
    // Makes the flag readable that decides whether a machine may run: executing an unparsed one
    // raises an internal error.
    bool IsParsed() const { return m_parsed; }
};

TEST(MemberFunctionImplTest, WithoutCodeNothingIsParsedAndNothingIsChecked)
{
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    const char* empty = "";
    // Begin and end are the same pointer, an empty range. Separating nothing succeeds, and the
    // code start stays 0 although an offset of 4 is passed.
    EXPECT_TRUE(code.SeparateTextCode(empty, empty, "rule", 4));
    EXPECT_TRUE(code.SeparateParamDeclCode("", "rule", 4));
    EXPECT_TRUE(code.SeparateReturnTypeCode("", "rule", 4));
    EXPECT_EQ(code.GetInterpreterCodeStart(), 0);
    EXPECT_FALSE(code.HasParameterDecl(true));
    EXPECT_FALSE(code.HasReturntypeDecl(false));

    CParsedProbe machine;
    // False means that there was nothing to parse, not that something failed. The machine is
    // marked parsed all the same, so that running it later is not refused.
    EXPECT_FALSE(code.ParseMachine(&machine, "rule", 0, nullptr, false));
    EXPECT_TRUE(machine.IsParsed());
    CParsedProbe other;
    EXPECT_FALSE(code.ParseExpression(&other, "rule", 0, nullptr, true));
    EXPECT_TRUE(other.IsParsed());
    // A null machine is accepted while there is no code; with code it is an error, as the next
    // test shows.
    EXPECT_FALSE(code.ParseMachine(nullptr, "rule", 0, nullptr, false));

    EXPECT_FALSE(code.DefaultParamsToScope(nullptr, nullptr, "rule"));
    // Starts as false to prove that the call sets it: having nothing to check counts as success.
    bool ok = false;
    EXPECT_EQ(code.CheckBodyTypes(nullptr, nullptr, "rule", 0, ok).GetValType(), 0);
    EXPECT_TRUE(ok);
    // The scope passed in, here null, comes back unchanged.
    EXPECT_EQ(code.CheckParamTypes(nullptr, nullptr, "rule", 0), nullptr);
    EXPECT_EQ(errors.GetErrorCount(), 0);
}

TEST(MemberFunctionImplTest, AParseWithoutAMachineIsAnErrorNotACrash)
{
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    Fill(code);
    // There is code now, so the null machine costs one diagnostic per call, at the field of the
    // piece: 2 for the body on page 5 and 5 for the parameters.
    EXPECT_FALSE(code.ParseMachine(nullptr, "rule", 0, nullptr, false));
    EXPECT_FALSE(code.ParseParamDecl(nullptr, "rule", 0, nullptr));
    ASSERT_EQ(errors.GetErrorCount(), 2);
    EXPECT_EQ(errors.GetError(0).GetField(), 2);
    EXPECT_EQ(errors.GetError(1).GetField(), 5);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(errors.GetError(i).GetDgnLevel(), kDgnLevelError);
}

TEST(MemberFunctionImplTest, ReadersChooseTheInterpretedOrTheExportedPart)
{
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    ASSERT_TRUE(code.SeparateParamDeclCode("{-int a-}", "rule", 0));
    // The flag selects the reading: true gives the interpreted part and false the exported one.
    // The whole declaration is in {- -}, so the exported part is empty.
    EXPECT_EQ(code.GetParameterDecl(false), "");
    EXPECT_EQ(code.GetParameterDecl(true), "int a");
    EXPECT_EQ(code.GetInterpretableParamDecl(), "int a");
    EXPECT_TRUE(code.HasParameterDecl(true));
    EXPECT_FALSE(code.HasParameterDecl(false));

    ASSERT_TRUE(code.SeparateReturnTypeCode("{_gen_}int", "rule", 0));
    // Plain text is exported too: the export-only piece, then the shared one.
    EXPECT_EQ(code.GetReturntypeDecl(false), "genint");
    // The {_ _} part is left out for the interpreter, so "gen" is gone and the shared "int"
    // remains.
    EXPECT_EQ(code.GetReturntypeDecl(true), "int");
    EXPECT_EQ(code.GetInterpretableReturntypeDecl(), "int");
    EXPECT_TRUE(code.HasReturntypeDecl(false));

    // Not interpretable: stored as the one export-only piece even outside export mode.
    code.SetParameterExpr("x + 1", false, false);
    EXPECT_EQ(code.GetInterpretableParamExpr(), "");
    EXPECT_EQ(code.GetParameterExpr(false), "x + 1");
    EXPECT_FALSE(code.HasParameterExpr(true));
    EXPECT_TRUE(code.HasParameterExpr(false));
    // Setting the expression again replaces the export-only piece, and the new text can be read as
    // interpreted.
    code.SetParameterExpr("y", true, false);
    EXPECT_EQ(code.GetParameterExpr(true), "y");

    const std::string text = "{_gen_}run();";
    ASSERT_TRUE(code.SeparateTextCode(text.data(), text.data() + text.size(), "rule", 0));
    // The opening "{_gen_}" takes positions 0 to 6, so the first interpreted character is at 7.
    EXPECT_EQ(code.GetInterpreterCodeStart(), 7);

    // Reset drops the pieces and also puts the code start back to 0.
    code.Reset();
    EXPECT_EQ(code.GetParameterDecl(true), "");
    EXPECT_FALSE(code.HasReturntypeDecl(false));
    EXPECT_FALSE(code.HasParameterExpr(false));
    EXPECT_EQ(code.GetInterpreterCodeStart(), 0);
}

// A machine that records what the code text handed it.
class CTextProbe : public CMVMachine {
public:
    // This value remains if neither overload is called, which tells "not parsed" from an empty
    // text.
    std::string parsed = "(nothing)";
    // The prefix shows which overload was chosen, so a plain text and a piece list with the same
    // content stay distinguishable.
    bool Parse(const std::string& code, CItp_PStatePlugin*) override
    {
        parsed = "text " + code;
        return true;
    }
    // Brackets keep the borders of the pieces visible, as in "pieces [new]".
    bool Parse(const std::vector<std::string>& pieces, CItp_PStatePlugin*) override
    {
        parsed = "pieces";
        for (const std::string& piece : pieces) parsed += " [" + piece + "]";
        return true;
    }
};

TEST(MemberFunctionImplTest, SetTextStoresOnlyWhatTheModeAndFlagsAdmit)
{
    struct Row {
        bool interpretable, exportable, exportMode;
        // Outside export mode the interpretable flag decides whether the text is stored, in export
        // mode the exportable flag. Exportable but not interpretable text is stored in export mode
        // as a single piece, which a machine takes as exported and does not interpret.
        const char* parsedAfter;  // what ParseMachine then hands over, in the same mode
    };
    // Every row first stores "old" as shared text in both modes.
    const std::vector<Row> rows = {
        {true, true, false, "text new"},     {false, true, false, "text old"},
        {true, false, false, "text new"},    {true, true, true, "text new"},
        {false, true, true, "pieces [new]"}, {true, false, true, "text old"},
    };
    for (const Row& row : rows) {
        CMVErrorData errors;
        CMemberFunctionImpl code(kLocalBoth, 5, &errors);
        // Both modes get "old" first, so a refused SetText shows up as the old text in whichever
        // mode the row reads.
        code.SetText("old", true, true, false);
        code.SetText("old", true, true, true);
        code.SetText("new", row.interpretable, row.exportable, row.exportMode);
        CTextProbe machine;
        EXPECT_TRUE(code.ParseMachine(&machine, "rule", 0, nullptr, row.exportMode));
        EXPECT_EQ(machine.parsed, row.parsedAfter)
            << row.interpretable << row.exportable << row.exportMode;
    }
    // A text that is not stored still makes the piece.
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    code.SetText("new", false, false, false);
    CTextProbe machine;
    EXPECT_TRUE(code.ParseMachine(&machine, "rule", 0, nullptr, false));
    // The machine was called with an empty text: the piece exists although neither flag let "new"
    // in.
    EXPECT_EQ(machine.parsed, "text ");
}

// A value of any type code, for the results of type checks.
class CTypedValue final : public itp::CValueBase {
public:
    // Takes the bare type code, so the checks can be fed types such as null or undefined without
    // evaluating code.
    explicit CTypedValue(uint8_t type) : m_type(type) {}
    CValueBase* Clone() const override { return new CTypedValue(m_type); }
    uint8_t GetType() const override { return m_type; }

private:
    uint8_t m_type;
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): type then return state, as a variable reads
itp::CVariable Result(uint8_t type, uint8_t ret)
{
    itp::CVariable result(new CTypedValue(type), false);
    // For a declared int, state 2 satisfies the machine form, while 1 and 0 both lead to the
    // message about a path without a return value.
    result.SetRet(ret);
    return result;
}

TEST(MemberFunctionImplTest, ReturnTypeChecksReportMessages85To87)
{
    CLanguageGuard language;
    // The expected texts are English and the messages follow the current language, so it is set
    // first.
    SetCurrentLanguage(ELanguage::English);
    constexpr uint8_t kUndefined = 0, kVoid = 1, kNull = 2, kInt = 4, kDouble = 8, kStr = 10;
    const std::string k85 = "Incompatible return types: \"int\" and \"str\"";
    const std::string k86 = "No return type declared";
    const std::string k87 = "There is at least one path on which no int value is returned";
    struct Row {
        uint8_t declared, type, ret;
        // Passed to the machine form only. It silences the message about an undeclared type but
        // not the one about incompatible types, as the rows with int and str show.
        bool undeclaredAllowed;
        std::string machineForm;   // message of the machine form, "" for none
        std::string typeCodeForm;  // message of the type-code form
    };
    // The machine form looks at the return state before the type: int against str with state 1
    // gives message 87, where the type-code form gives 85. With state 0 the type-code form reports
    // nothing. Double and null pass for a declared int, and a void function is reported only if a
    // typed value can be returned.
    const std::vector<Row> rows = {
        {kInt, kInt, 2, false, "", ""},    {kInt, kDouble, 2, false, "", ""},
        {kInt, kNull, 2, false, "", ""},   {kInt, kStr, 2, false, k85, k85},
        {kInt, kStr, 2, true, k85, k85},   {kInt, kInt, 1, false, k87, ""},
        {kInt, kStr, 1, false, k87, k85},  {kInt, kStr, 0, false, k87, ""},
        {kVoid, kInt, 2, false, k86, k86}, {kUndefined, kInt, 1, false, k86, k86},
        {kVoid, kInt, 2, true, "", k86},   {kVoid, kInt, 0, false, "", ""},
        {kVoid, kVoid, 2, false, "", ""},  {kVoid, kUndefined, 2, false, "", ""},
    };
    for (const Row& row : rows) {
        const std::string label = std::to_string(row.declared) + "/" + std::to_string(row.type) +
                                  "/" + std::to_string(row.ret) + "/" +
                                  std::to_string(row.undeclaredAllowed);
        CMVErrorData errors;
        CMemberFunctionImpl code(kLocalBoth, 1, &errors);
        CMVMachineCallable machine;
        // The type is set directly, so no declaration has to be parsed and no interpreter is
        // needed.
        machine.SetReturntype(row.declared);
        // The two forms get the positions 17 and 23, so that their diagnostics can be told apart
        // in the shared list.
        code.CheckReturntype(&machine, Result(row.type, row.ret), row.undeclaredAllowed, 17, "fun");
        code.CheckReturntype(row.declared, Result(row.type, row.ret), 23, "fun");
        // The machine form is called first, so its message, if there is one, comes first in the
        // list.
        std::vector<std::string> expected;
        if (!row.machineForm.empty()) expected.push_back(row.machineForm);
        if (!row.typeCodeForm.empty()) expected.push_back(row.typeCodeForm);
        ASSERT_EQ(errors.GetErrorCount(), static_cast<int32_t>(expected.size())) << label;
        int32_t index = 0;
        if (!row.machineForm.empty()) {
            // The index moves on only when the machine form reported; otherwise the message of the
            // type-code form is entry 0.
            const CMVError& error = errors.GetError(index++);
            EXPECT_EQ(error.GetErrorString(), row.machineForm) << label;
            EXPECT_EQ(error.GetField(), 3) << label << ": the body of a member function";
            EXPECT_EQ(error.GetStartPos(), 17) << label;
            EXPECT_EQ(error.GetEndPos(), 17) << label;
        }
        if (!row.typeCodeForm.empty()) {
            const CMVError& error = errors.GetError(index);
            EXPECT_EQ(error.GetErrorString(), row.typeCodeForm) << label;
            // The page is 1, where the machine form uses field 3; the type-code form does not take
            // the page into account.
            EXPECT_EQ(error.GetField(), 2) << label << ": always the text";
            EXPECT_EQ(error.GetStartPos(), 23) << label;
        }
        for (int32_t i = 0; i < errors.GetErrorCount(); ++i) {
            const CMVError& error = errors.GetError(i);
            EXPECT_EQ(error.GetRulename(), "fun") << label;
            EXPECT_EQ(error.GetPage(), 1) << label;
            EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError) << label;
            // The message number is recovered from the text, because the help context is looked up
            // by it, and under the parse kind although this is a type check.
            const int32_t id = error.GetErrorString() == k85   ? 85
                               : error.GetErrorString() == k86 ? 86
                                                               : 87;
            EXPECT_EQ(error.GetHlpCtx(), HlpCtxFromIDS(id, EHlpCtxKind::Parse)) << label;
        }
    }
    // Without a machine nothing is declared.
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    // A null machine is treated like an undeclared type: an int is returned, that is not allowed
    // here, and message 86 follows.
    code.CheckReturntype(nullptr, Result(kInt, 2), false, 0, "fun");
    ASSERT_EQ(errors.GetErrorCount(), 1);
    EXPECT_EQ(errors.GetError(0).GetErrorString(), k86);
    EXPECT_EQ(errors.GetError(0).GetField(), 2);
}

TEST(MemberFunctionImplTest, TheReturnTypeMessagesFollowTheLanguage)
{
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::German);
    CMVErrorData errors;
    CMemberFunctionImpl code(kLocalBoth, 5, &errors);
    // 4 is the type code of int and 10 that of str; the type names stay the same in the German
    // message.
    code.CheckReturntype(4, Result(10, 2), 0, "fun");
    ASSERT_EQ(errors.GetErrorCount(), 1);
    // The umlaut is the single Latin-1 byte FC. The literal is split after it because the
    // following c is a hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(errors.GetError(0).GetErrorString(),
              "Inkompatible R\xFC"
              "ckgabetypen: \"int\" und \"str\"");
}

TEST(MemberFunctionImplTest, CodePiecesNeedADiagnosticList)
{
    // The constructor itself refuses a null list, so the failure comes before any operation would
    // have to report into it.
    EXPECT_THROW(CMemberFunctionImpl(kLocalBoth, 5, nullptr), CWhatErrorInternal);
}

}  // namespace
