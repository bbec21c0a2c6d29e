// Script elements and member functions compiled and run by the real script
// interpreter with no name oracle: the order in which the engine drives the
// elements at a start scope, the once-only parse and check, and where the
// faults of their code are reported.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/prodtypes.h"
#include "grammar/production_link.h"
#include "grammar/production_t.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/codesectionsplitter.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "persistence/serreaderbinary.h"
#include "project/elementscript.h"
#include "project/memberfunction.h"
#include "project/mvappldata.h"
#include "tests/support/language_guard.h"
#include "tests/support/mvp_writer.h"

namespace {

// The value is 0xC1 and shares no bit with 0x2 or 0x4, so a test can add kVariable to it and
// change nothing else.
constexpr uint32_t kBoth = 0x1 | 0x40 | 0x80;  // local options: interpretable and exportable
constexpr uint32_t kVariable = 0x2;
// Holds kVariable's bit as well as bit 2. DriveElements asks for the variable bit first and for
// IsFunTable after it, so a table with 0x4 alone would be driven as a function and its
// initialisation skipped.
constexpr uint32_t kFunTable = 0x2 | 0x4;

// Gives each test a new start scope under the interpreter's class scope. The interpreter is loaded
// once for the suite and initialised again before each test. The scope is made after that step,
// because it is built on the class scope that the machine hands out.
class ScriptCodeIvalrunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        CMVMachine::InitInterpreter();
        m_scope = std::make_unique<itp::CScopeLocal>(CMVMachine::StaticGetClassScope());
    }
    // Ends the start scope while the whole fixture still stands. Left to the destructors it would
    // go after m_language, which is declared behind it and is therefore destroyed first.
    void TearDown() override { m_scope.reset(); }

    std::unique_ptr<itp::CScopeLocal> m_scope;  // the start scope
    CLanguageGuard m_language;
};

// Puts the recorded errors into one string for the failure messages: a fault at position 8 in
// field 2 on page 8 ends in "@8 f2 p8]". Without errors the string is empty.
std::string Dump(const CMVErrorData& errors)
{
    std::string text;
    for (int32_t i = 0; i < errors.GetErrorCount(); ++i) {
        const CMVError& e = errors.GetError(i);
        text += "[" + e.GetErrorString() + " @" + std::to_string(e.GetStartPos()) + " f" +
                std::to_string(e.GetField()) + " p" + std::to_string(e.GetPage()) + "]";
    }
    return text;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order an element is stored in
std::unique_ptr<CElementScript> Element(const std::string& text, const std::string& params,
                                        const std::string& returntype, uint32_t options)
{
    auto element = std::make_unique<CElementScript>();
    // Faults in the element's code carry this name as their rule name, and a test below compares
    // it.
    element->SetName("elem");
    element->SetText(text);
    element->SetParams(params);
    element->SetReturntype(returntype);
    element->SetOptions(options);
    return element;
}

std::unique_ptr<CMemberFunction> Member(const std::string& body, const std::string& params,
                                        const std::string& returntype)
{
    // Construction takes the texts but parses nothing. A test has to call ParseMachine before
    // Execute can give a value.
    auto member = std::make_unique<CMemberFunction>("act", body, params, returntype);
    member->SetOptions(kBoth);
    return member;
}

// Runs `expression` as a script snippet in `scope`.
itp::CVariable Evaluate(const std::string& expression, itp::CScopeBase* scope)
{
    CMVMachine snippet;
    // EXPECT_TRUE reports a failed parse but does not return, so Execute is called in either case.
    // What the expression uses must already have been executed in the scope.
    EXPECT_TRUE(snippet.ParseExpression(expression, nullptr)) << expression;
    return snippet.Execute(scope);
}

// Splits through the splitter that was current before it, counting the
// splits, or throws a failure the code holder does not handle.
class CWatchingSplitter final : public CCodeSectionSplitter {
public:
    // Takes hold of the splitter that is current at construction. The tests build the watcher
    // first and the registration after it, so m_next refers to the former splitter and not to the
    // watcher itself. The registration is then also destroyed first, while the watcher still
    // exists.
    CWatchingSplitter() : m_next(CCodeSectionSplitter::Required()) {}
    void SetFlags(bool interpretable, bool exportable) override
    {
        m_next.SetFlags(interpretable, exportable);
    }
    void ResetFlags() override { m_next.ResetFlags(); }
    void Split(const char* begin, const char* end, CodePiecePositions& positions,
               std::string& interpreted, std::vector<std::string>& pieces,
               morva::CMV_ParseStatePlugin<char>& plugin) override
    {
        // Counted before the failure is thrown, so a failing attempt counts too, and the next
        // splitter is not touched by it.
        ++splits;
        if (failing) throw std::runtime_error("splitter out of service");
        m_next.Split(begin, end, positions, interpreted, pieces, plugin);
    }
    int32_t FirstLeftOutPlainCode() const override { return m_next.FirstLeftOutPlainCode(); }

    int splits = 0;
    bool failing = false;

private:
    CCodeSectionSplitter& m_next;
};

// Empty texts are a success and not an error: the three Separate calls answer true and make no
// code holder. ParseDeclaration creates the machine all the same, and ParseDefinition runs after
// it without adding a holder. CheckTypes answers false and leaves the element unchecked, as there
// is no code to check.
TEST_F(ScriptCodeIvalrunTest, AnElementWithoutTextsMakesOnlyItsMachine)
{
    CMVErrorData errors;
    auto element = Element("", "", "", 0);
    EXPECT_TRUE(element->SeparateTextCode(&errors));
    EXPECT_TRUE(element->SeparateParamDeclCode(&errors));
    EXPECT_TRUE(element->SeparateReturnTypeCode(&errors));
    EXPECT_EQ(element->GetCodeHolder(), nullptr);
    element->ParseDeclaration(&errors, false, nullptr);
    ASSERT_NE(element->GetMachine(), nullptr);
    EXPECT_EQ(element->GetCodeHolder(), nullptr);
    element->ParseDefinition(&errors, nullptr, false);
    EXPECT_EQ(element->GetCodeHolder(), nullptr);
    EXPECT_FALSE(element->HasParameterDecl(true));
    EXPECT_EQ(element->GetInterpreterCodeStart(), 0);
    itp::CScopeLocal block(m_scope.get());
    EXPECT_FALSE(element->CheckTypes(&block));
    EXPECT_FALSE(element->IsChecked());
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

// ParseDefinition builds on what ParseDeclaration has prepared and throws CWhatError when that is
// absent, instead of preparing it itself. The second throw shows that Reset takes the element back
// to this state: machine and code holder are gone, and a caller has to begin with ParseDeclaration
// again. Neither exception leaves an entry in the error data.
TEST_F(ScriptCodeIvalrunTest, TheDefinitionNeedsTheDeclarationFirst)
{
    CMVErrorData errors;
    auto element = Element("return a + 1;", "int a", "int", kBoth);
    EXPECT_EQ(element->GetReturntype(), 0);
    try {
        element->ParseDefinition(&errors, nullptr, false);
        FAIL() << "parsed without declarations";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "declarations not parsed");
    }
    element->ParseDeclaration(&errors, false, nullptr);
    EXPECT_EQ(element->GetReturntype(), itp::Code(itp::ETypeCode::Int));
    EXPECT_TRUE(element->HasParameterDecl(true));
    element->Reset();
    EXPECT_EQ(element->GetMachine(), nullptr);
    EXPECT_EQ(element->GetCodeHolder(), nullptr);
    EXPECT_THROW(element->ParseDefinition(&errors, nullptr, false), CWhatError);
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

// CheckTypes answers true when an earlier call had already succeeded and false when the check was
// made in this call. False is therefore no sign of failure; IsChecked tells how the check ended.
TEST_F(ScriptCodeIvalrunTest, TypesAreCheckedUntilOnceSuccessfulAndAgainAfterReset)
{
    CMVErrorData errors;
    auto element = Element("return a + 1;", "int a", "int", kBoth);
    CWatchingSplitter watch;
    const CCodeSectionSplitterRegistration registration(watch);
    for (int round = 0; round < 2; ++round) {
        element->ParseDeclaration(&errors, false, nullptr);
        element->ParseDefinition(&errors, nullptr, false);
        itp::CScopeLocal first(m_scope.get());
        EXPECT_FALSE(element->CheckTypes(&first)) << round;  // the check was made now
        EXPECT_TRUE(element->IsChecked()) << round << Dump(errors);
        // The new scope makes no difference: the second answer comes from the state of the
        // element, which was set with the first scope.
        itp::CScopeLocal second(m_scope.get());
        EXPECT_TRUE(element->CheckTypes(&second)) << round;
        element->Reset();
        EXPECT_FALSE(element->IsChecked());
    }
    // Three splits in each of two rounds. A total of 3 would mean that Reset had kept the old
    // pieces; more than 6 would mean that a later step separated a text again.
    EXPECT_EQ(watch.splits, 6);  // each round splits parameters, return type and text anew
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

// A str given to an int makes the check fail, and the checked flag is set on success alone. The
// second call therefore goes through the check again and may record the fault once more, which is
// why the test asks for at least one error and not for exactly one.
TEST_F(ScriptCodeIvalrunTest, AFailedCheckLeavesTheElementUncheckedAndIsRepeated)
{
    CMVErrorData errors;
    auto element = Element("int i = \"x\";", "", "", kBoth);
    element->ParseDeclaration(&errors, false, nullptr);
    element->ParseDefinition(&errors, nullptr, false);
    for (int call = 1; call <= 2; ++call) {
        itp::CScopeLocal block(m_scope.get());
        EXPECT_FALSE(element->CheckTypes(&block)) << call;  // not answered from the flag
        EXPECT_FALSE(element->IsChecked()) << call;
    }
    ASSERT_GE(errors.GetErrorCount(), 1) << Dump(errors);
    EXPECT_EQ(errors.GetError(0).GetPage(), 8);
    EXPECT_EQ(errors.GetError(0).GetField(), 2);
}

// What the engine does at a new start scope, each step over all elements
// in name order before the next.
void DriveElements(CMVApplData& database, itp::CScopeBase* start, CMVErrorData& errors,
                   std::vector<std::string>& inits)
{
    using Step =
        void (*)(CElementScript&, itp::CScopeBase*, CMVErrorData&, std::vector<std::string>&);
    // The outer loop below goes over these steps and the inner one over the elements. All
    // declarations thus stand in the start scope before the first definition is parsed, which lets
    // the code of one element use another that comes later in name order. The lambdas capture
    // nothing, since only then do they convert to the plain function pointer Step; what they need
    // has to come in through the four parameters.
    const std::vector<Step> steps = {
        [](CElementScript& e, itp::CScopeBase*, CMVErrorData& d, std::vector<std::string>&) {
            e.ParseDeclaration(&d, false, nullptr);
        },
        [](CElementScript& e, itp::CScopeBase* s, CMVErrorData&, std::vector<std::string>&) {
            e.ExecuteDeclaration(s);
        },
        [](CElementScript& e, itp::CScopeBase*, CMVErrorData& d, std::vector<std::string>&) {
            e.ParseDefinition(&d, nullptr, false);
        },
        [](CElementScript& e, itp::CScopeBase* s, CMVErrorData&, std::vector<std::string>&) {
            // Functions are defined before the next step initialises a variable, so an initialiser
            // can call them.
            if (!e.TestOption(CElementScript::kVariableBit)) e.ExecuteFuncDef(s);
        },
        [](CElementScript& e, itp::CScopeBase* s, CMVErrorData&, std::vector<std::string>& i) {
            if (!e.TestOption(CElementScript::kVariableBit)) return;
            if (e.IsFunTable()) {
                // The name is noted before the call, so the table appears in inits even if its
                // initialisation throws. The catch then lets the elements after it be driven as
                // well.
                i.push_back("table " + e.GetName());
                try {
                    e.ExecuteFunTableInit(s);
                } catch (...) {
                    // The interpreter implements no function tables yet.
                }
            } else {
                i.push_back("variable " + e.GetName());
                e.ExecuteVarInit(s);
            }
        },
        [](CElementScript& e, itp::CScopeBase* s, CMVErrorData&, std::vector<std::string>&) {
            // Each element is checked in a block of its own, so names that its code declares do
            // not stay in the start scope for the next one. The answer is dropped, as false is
            // normal for a first check.
            itp::CScopeLocal block(s);
            e.CheckTypes(&block);
        },
    };
    for (const Step step : steps)
        for (auto it = database.GetElementsBegin(); it != database.GetElementsEnd(); ++it)
            step(*it->second, start, errors, inits);
}

// Takes two elements from a stored file to running code. Their option words are 0 and 0x2, so
// neither has the interpretable bit of its own; the project option Interpretable provides it.
TEST_F(ScriptCodeIvalrunTest, ElementsOfAProjectAreDeclaredDefinedAndRunInAStartScope)
{
    SProjectFile file;
    file.options = {{"ProjectOptions", {{"Interpretable", "1", ""}}}};
    file.elements = {{"add", {"add", "", "return a + 1;", "", "int a", "int", 0}},
                     {"counter", {"counter", "", "counter = 7;", "", "", "int", kVariable}}};
    CMVApplData database("");
    {
        // Stream and reader end with this block, before the elements are driven, so what the
        // database keeps must not depend on them.
        auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
        CSerReaderBinary reader(in);
        database.SerRead(reader);
    }
    CMVErrorData errors;
    std::vector<std::string> inits;
    DriveElements(database, m_scope.get(), errors, inits);
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
    EXPECT_EQ(inits, std::vector<std::string>{"variable counter"});
    // The call binds 2 to a and gives 2 + 1. The variable holds 7 because its text is an
    // assignment, which ExecuteVarInit has run.
    EXPECT_EQ(Evaluate("add(2)", m_scope.get()).AsInteger(), 3);
    EXPECT_EQ(Evaluate("counter", m_scope.get()).AsInteger(), 7);
    for (auto it = database.GetElementsBegin(); it != database.GetElementsEnd(); ++it)
        EXPECT_TRUE(it->second->IsChecked()) << it->first;
}

TEST_F(ScriptCodeIvalrunTest, OnlyAFunctionGetsTheReturnTypeCheck)
{
    // Both return a string where int is declared; only the function is told.
    struct Row {
        uint32_t options;
        size_t diagnostics;
    };
    // Options 0xC1 give one error and 0xC3 give none. Both elements count as checked afterwards,
    // so a wrong return type is reported without making the check fail, unlike the wrong
    // initialiser in the test for failed checks.
    for (const Row& row : {Row{kBoth, 1}, Row{kBoth | kVariable, 0}}) {
        CMVErrorData errors;
        auto element = Element("return \"s\";", "", "int", row.options);
        element->ParseDeclaration(&errors, false, nullptr);
        element->ParseDefinition(&errors, nullptr, false);
        itp::CScopeLocal block(m_scope.get());
        element->CheckTypes(&block);
        EXPECT_EQ(static_cast<size_t>(errors.GetErrorCount()), row.diagnostics)
            << row.options << Dump(errors);
        EXPECT_TRUE(element->IsChecked()) << row.options;
    }
}

// The table comes first in name order, and its initialisation may throw inside DriveElements. The
// entry for value behind it shows that the drive went on. For the same reason the test looks at
// the order alone and expects nothing of the error data.
TEST_F(ScriptCodeIvalrunTest, AFunctionTableIsInitialisedAsATable)
{
    SProjectFile file;
    file.elements = {{"table", {"table", "", "", "", "", "int", kFunTable}},
                     {"value", {"value", "", "value = 1;", "", "", "int", kVariable}}};
    CMVApplData database("");
    auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
    CSerReaderBinary reader(in);
    database.SerRead(reader);
    CMVErrorData errors;
    std::vector<std::string> inits;
    DriveElements(database, m_scope.get(), errors, inits);
    EXPECT_EQ(inits, (std::vector<std::string>{"table table", "variable value"}));
}

TEST_F(ScriptCodeIvalrunTest, FaultsInAnElementsCodeLandInItsTextOnPageEight)
{
    struct Row {
        std::string text;
        std::string fault;  // where the diagnostic starts; "" for none
        int32_t codeStart;
    };
    // Positions count from the start of the whole text, even when the code stands in brackets. In
    // the third row the code starts at 4, behind two blanks and the opening bracket, and the fault
    // is at 13, where the semicolon stands; counted from the code start it would be 9. The second
    // row has no brackets, so the code starts at 0 and the fault is at 8.
    const std::vector<Row> rows = {
        {"  {- return 1; -}", "", 4},
        {"int x = ;", ";", 0},
        {"  {- int x = ; -}", "; -}", 4},
    };
    for (const Row& row : rows) {
        CMVErrorData errors;
        auto element = Element(row.text, "", "", kBoth);
        element->ParseDeclaration(&errors, false, nullptr);
        element->ParseDefinition(&errors, nullptr, false);
        EXPECT_EQ(element->GetInterpreterCodeStart(), row.codeStart) << row.text;
        if (row.fault.empty()) {
            EXPECT_EQ(errors.GetErrorCount(), 0) << row.text << Dump(errors);
            continue;
        }
        ASSERT_EQ(errors.GetErrorCount(), 1) << row.text << Dump(errors);
        const CMVError& error = errors.GetError(0);
        EXPECT_EQ(error.GetStartPos(), static_cast<int32_t>(row.text.find(row.fault)))
            << row.text << Dump(errors);
        EXPECT_EQ(error.GetPage(), 8);
        EXPECT_EQ(error.GetField(), 2);
        EXPECT_EQ(error.GetRulename(), "elem");
    }
}

// A successful ParseMachine is remembered. The second call answers true without a single split and
// keeps the same machine and code holder, so pointers taken after the first call still match. The
// three splits are for parameters, return type and body.
TEST_F(ScriptCodeIvalrunTest, AMemberFunctionIsParsedOnceAfterSuccess)
{
    CMVErrorData errors;
    auto member = Member("return a * 2;", "int a", "int");
    CWatchingSplitter watch;
    const CCodeSectionSplitterRegistration registration(watch);
    ASSERT_TRUE(member->ParseMachine(&errors, "act", 0, nullptr, false)) << Dump(errors);
    const CMVMachineCallable* machine = member->GetMachine();
    const CMemberFunctionImpl* holder = member->GetCodeHolder();
    const int splits = watch.splits;
    EXPECT_EQ(splits, 3);
    EXPECT_TRUE(member->ParseMachine(&errors, "act", 0, nullptr, false));
    EXPECT_EQ(watch.splits, splits);
    EXPECT_EQ(member->GetMachine(), machine);
    EXPECT_EQ(member->GetCodeHolder(), holder);
    EXPECT_TRUE(member->IsParsed());
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

// Parameters and return type are empty and cause no split, so each attempt costs one for the body
// and two attempts make 2. The fault lies on page 1 in field 3, where the code of an element
// reports page 8 and field 2.
TEST_F(ScriptCodeIvalrunTest, AFailedParseOfAMemberFunctionIsRepeated)
{
    CMVErrorData errors;
    auto member = Member("int x = ;", "", "");
    CWatchingSplitter watch;
    const CCodeSectionSplitterRegistration registration(watch);
    EXPECT_FALSE(member->ParseMachine(&errors, "act", 0, nullptr, false));
    EXPECT_FALSE(member->IsParsed());
    ASSERT_EQ(errors.GetErrorCount(), 1) << Dump(errors);
    EXPECT_EQ(errors.GetError(0).GetPage(), 1);
    EXPECT_EQ(errors.GetError(0).GetField(), 3);
    EXPECT_FALSE(member->ParseMachine(&errors, "act", 0, nullptr, false));
    EXPECT_EQ(watch.splits, 2);  // the text was separated anew
    EXPECT_FALSE(member->IsParsed());
}

// An exception must not leave a state that the next call takes for a finished parse. The splitter
// throws while the texts are separated, IsParsed stays false, and the same object then parses
// normally once the splitter works.
TEST_F(ScriptCodeIvalrunTest, AParseThatThrewIsRedoneByTheNextCall)
{
    CMVErrorData errors;
    auto member = Member("return a * 2;", "int a", "int");
    CWatchingSplitter watch;
    const CCodeSectionSplitterRegistration registration(watch);
    watch.failing = true;
    EXPECT_THROW(member->ParseMachine(&errors, "act", 0, nullptr, false), std::runtime_error);
    EXPECT_FALSE(member->IsParsed());
    watch.failing = false;
    ASSERT_TRUE(member->ParseMachine(&errors, "act", 0, nullptr, false)) << Dump(errors);
    EXPECT_TRUE(member->IsParsed());
    // It was really parsed: the call runs.
    CMVMachineCallable call;
    // The caller has a machine of its own, and the parameter declaration is parsed into that one
    // here. It needs the code holder that ParseMachine has just made.
    ASSERT_TRUE(member->ParseParamDecl(&call, "act", 0, nullptr)) << Dump(errors);
    itp::CScopeLocal block(m_scope.get());
    // False again means that the check was made in this call; its success is read from IsChecked.
    EXPECT_FALSE(member->CheckTypes(&block));
    EXPECT_TRUE(member->IsChecked()) << Dump(errors);
    EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
}

// Type 0 stands for no value. It is the answer for void, for an empty return type, and for int as
// long as ParseMachine has not run. The body is empty in each row, so the declaration alone
// decides.
TEST_F(ScriptCodeIvalrunTest, AMemberFunctionsReturnValueIsDefinedOnlyForAValueType)
{
    struct Row {
        std::string returntype;
        bool parse;
        uint8_t type;
    };
    const std::vector<Row> rows = {
        {"int", true, itp::Code(itp::ETypeCode::Int)},
        {"void", true, 0},
        {"", true, 0},
        {"int", false, 0},  // no machine yet
    };
    for (const Row& row : rows) {
        CMVErrorData errors;
        auto member = Member("", "", row.returntype);
        if (row.parse) member->ParseMachine(&errors, "act", 0, nullptr, false);
        EXPECT_EQ(member->GetReturntype().GetType(), row.type) << row.returntype << row.parse;
        EXPECT_EQ(errors.GetErrorCount(), 0) << Dump(errors);
    }
}

// Before ParseMachine, Execute answers with a variable of type 0; it does not throw, and it does
// not parse on demand, since there is still no machine afterwards. Once parsed, the same call runs
// the body and gives 5.
TEST_F(ScriptCodeIvalrunTest, AMemberFunctionRunsOnlyOnceParsed)
{
    CMVErrorData errors;
    auto member = Member("return 5;", "", "int");
    EXPECT_EQ(member->Execute(m_scope.get()).GetType(), 0);
    EXPECT_EQ(member->GetMachine(), nullptr);
    ASSERT_TRUE(member->ParseMachine(&errors, "act", 0, nullptr, false)) << Dump(errors);
    EXPECT_EQ(member->Execute(m_scope.get()).AsInteger(), 5);
}

// The two forms of ParseParamDecl differ for a member function without texts. The form that takes
// the caller's machine needs a code holder and answers false without one. The form that takes just
// the error data answers true and creates the member function's own machine, still without a
// holder.
TEST_F(ScriptCodeIvalrunTest, TheCallersParameterParseNeedsACodeHolder)
{
    CMVErrorData errors;
    auto bare = Member("", "", "");
    CMVMachineCallable call;
    EXPECT_FALSE(bare->ParseParamDecl(&call, "act", 0, nullptr));
    EXPECT_TRUE(bare->ParseParamDecl(nullptr));
    EXPECT_NE(bare->GetMachine(), nullptr);
    EXPECT_EQ(bare->GetCodeHolder(), nullptr);

    // With texts there is a code holder after ParseMachine, and the machine that was refused above
    // is now accepted.
    auto declared = Member("int c = a;", "int a, str b", "");
    ASSERT_TRUE(declared->ParseMachine(&errors, "act", 0, nullptr, false)) << Dump(errors);
    EXPECT_TRUE(declared->ParseParamDecl(&call, "act", 0, nullptr)) << Dump(errors);
}

// The body and the empty return type are the same in both halves. For the member function
// ParseMachine still succeeds, because the missing type is found by CheckTypes, which records one
// error on page 1. The element goes through the same steps and records nothing.
TEST_F(ScriptCodeIvalrunTest, AnUndeclaredReturnValueIsAFaultOnlyInAMemberFunction)
{
    const std::string body = "return 1;";
    CMVErrorData memberErrors;
    auto member = Member(body, "", "");
    ASSERT_TRUE(member->ParseMachine(&memberErrors, "act", 0, nullptr, false));
    itp::CScopeLocal memberBlock(m_scope.get());
    EXPECT_FALSE(member->CheckTypes(&memberBlock));
    ASSERT_EQ(memberErrors.GetErrorCount(), 1) << Dump(memberErrors);
    EXPECT_EQ(memberErrors.GetError(0).GetErrorString(), "No return type declared");
    EXPECT_EQ(memberErrors.GetError(0).GetPage(), 1);

    CMVErrorData elementErrors;
    auto element = Element(body, "", "", kBoth);
    element->ParseDeclaration(&elementErrors, false, nullptr);
    element->ParseDefinition(&elementErrors, nullptr, false);
    itp::CScopeLocal elementBlock(m_scope.get());
    element->CheckTypes(&elementBlock);
    EXPECT_EQ(elementErrors.GetErrorCount(), 0) << Dump(elementErrors);
}

}  // namespace

namespace {

// A token `a` of production P at position 14 whose member function takes an
// int; `argument` is the interpreted text the rule passes it.
struct STerminalWithMember {
    // Members are built in the order of their declaration: errors, head, member and then node,
    // which takes the address of head and is given the member function. In reverse, node is
    // destroyed first, while both still exist. Moving node further up would break this.
    explicit STerminalWithMember(const std::string& argument)
        : member(Member("return k + 1;", "int k", "int")), node(14, &head, "a", ENodeKind::T)
    {
        node.SetMemberFunction(member.get());
        node.SetParameterExpr(argument, true, false, &errors);
    }
    CMVErrorData errors;
    CProduction_LINK head{"P", ""};
    std::unique_ptr<CMemberFunction> member;
    CProduction_T node;
};

}  // namespace

// Tries three arguments against the one parameter int k. The number 2 passes both steps. The
// string gets through ParseMachine, as the form of the call is right, and is caught by CheckTypes.
// Two arguments are already refused by ParseMachine, with one error.
TEST_F(ScriptCodeIvalrunTest, ATerminalCompilesItsTokensMemberFunctionCallAndChecksTheArgument)
{
    STerminalWithMember good("2");
    ASSERT_TRUE(good.node.ParseMachine(&good.errors, nullptr, false)) << Dump(good.errors);
    ASSERT_NE(good.node.GetMachine(), nullptr) << "the call is parsed into the terminal's machine";
    good.node.StartCheckTypes(m_scope.get());
    bool ok = true;
    good.node.CheckTypes(m_scope.get(), 0, ok);
    EXPECT_EQ(good.errors.GetErrorCount(), 0) << Dump(good.errors);

    STerminalWithMember bad("\"two\"");
    ASSERT_TRUE(bad.node.ParseMachine(&bad.errors, nullptr, false)) << Dump(bad.errors);
    bad.node.StartCheckTypes(m_scope.get());
    int32_t position = -1;
    // The type fault can arrive in two ways, as a thrown CICppError or as an entry in the error
    // data, and the test accepts either. The start value -1 is no possible position, so 0 or more
    // shows that an exception named a place.
    try {
        bad.node.CheckTypes(m_scope.get(), 0, ok);
    } catch (const itp::CICppError& error) {
        position = error.GetStartPos();
    }
    EXPECT_TRUE(position >= 0 || bad.errors.GetErrorCount() > 0)
        << "a str passed for an int is reported";

    STerminalWithMember tooMany("1, 2");
    EXPECT_FALSE(tooMany.node.ParseMachine(&tooMany.errors, nullptr, false));
    EXPECT_EQ(tooMany.errors.GetErrorCount(), 1) << Dump(tooMany.errors);
}
