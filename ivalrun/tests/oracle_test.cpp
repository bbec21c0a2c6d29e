// The name oracle as the plug-in meets it: script code compiled through the
// real plug-in against the engine's oracle over a small project and compile
// store. A production that code calls lands in the store as a pending start
// production, one that a condition runs as a look-ahead in the IF node's list
// and the store's pending look-ahead productions; element functions and
// variables are handed over by name; unknown names are refused and leave the
// store untouched.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "engine/mvitp_pstateplugin.h"
#include "foundation/mverrordata.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "persistence/serreaderbinary.h"
#include "project/elementscript.h"
#include "project/mvappldata.h"
#include "tests/support/mvp_writer.h"

namespace {

constexpr uint32_t kBoth = 0x1 | 0x40 | 0x80;  // local options: interpretable and exportable
constexpr uint32_t kVariable = 0x2;

// The store's record of what script code used, one line:
// "start[..] pending[..] ahead[..] ahead-pending[..] functions[..] variables[..]".
// Functions and variables are known only by the store refusing them again,
// so this is read once, at the end of a case.
std::string Uses(CCoData& store)
{
    auto keys = [](auto range) {
        std::string text;
        while (range.Step()) text += (text.empty() ? "" : " ") + range.Current()->first;
        return text;
    };
    auto known = [](auto&& add) {
        std::string text;
        for (const char* name : {"twice", "counter", "Num", "Ahead", "nope"})
            if (!add(name)) text += (text.empty() ? "" : " ") + std::string(name);
        return text;
    };
    return "start[" + keys(store.StartProdsUsedByItp()) + "] pending[" +
           keys(store.TempNewStartProdUsedByItp()) + "] ahead[" +
           keys(store.LookAheadStartProds()) + "] ahead-pending[" +
           keys(store.TempNewStartProdForLA()) + "] functions[" +
           known([&](const char* name) { return store.AddFuncUsedByItp(name); }) + "] variables[" +
           known([&](const char* name) { return store.AddVarUsedByItp(name); }) + "]";
}

// A project with an element function `twice` (also the name of a production,
// which it hides), an element variable `counter`, a production `Num` with a
// parameter and a value and a production `Ahead` with neither. The
// interpreter knows them as the engine's start scope defines them:
// productions first, then the elements' declarations, definitions and values.
class OracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    OracleTest() : m_project(""), m_store(&m_errors, &m_project) {}
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        SProjectFile file;
        file.elements = {
            {"counter", {"counter", "", "", "", "", "int", kBoth | kVariable}},
            {"twice", {"twice", "", "return 2 * n;", "", "int n", "int", kBoth}},
        };
        struct SHead {
            const char* name;
            const char* params;
            const char* returnType;
        };
        for (const SHead& h :
             {SHead{"Ahead", "", ""}, SHead{"Num", "int factor", "int"}, SHead{"twice", "", ""}}) {
            SProjectHead head;
            head.key = h.name;
            head.fields.element = {h.name, "", "EOF", "", h.params, h.returnType, kBoth};
            file.productions.push_back(head);
        }
        auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);

        m_oracle = std::make_unique<CMVItp_PStatePlugin>(false, &m_out, nullptr, nullptr, m_project,
                                                         m_store);
        CMVMachine::InitDynamicScanner(m_oracle.get());
        itp::CScopeBase* classScope = CMVMachine::StaticGetClassScope();
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            ASSERT_TRUE(it->second->ParseMachine(&m_errors, m_oracle.get(), false));
            it->second->ExecuteProddef(classScope, nullptr);
        }
        auto each = [&](auto&& step) {
            for (auto it = m_project.GetElementsBegin(); it != m_project.GetElementsEnd(); ++it)
                step(*it->second);
        };
        each([&](CElementScript& e) { e.ParseDeclaration(&m_errors, false, m_oracle.get()); });
        each([&](CElementScript& e) { e.ExecuteDeclaration(classScope); });
        each([&](CElementScript& e) { e.ParseDefinition(&m_errors, m_oracle.get(), false); });
        each([&](CElementScript& e) {
            if (!e.TestOption(CElementScript::kVariableBit)) e.ExecuteFuncDef(classScope);
        });
        each([&](CElementScript& e) {
            if (e.TestOption(CElementScript::kVariableBit)) e.ExecuteVarInit(classScope);
        });
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
        // What setting the project up reported is not what the cases look at.
        m_store.ClearTempNewStartProdUsedByItp();
        m_store.ClearTempNewStartProdForLA();
    }
    void TearDown() override { CMVMachine::InitDynamicScanner(nullptr); }

    // The type name of `text` compiled as a condition or as statements (the
    // return type), or "error <id> at <offset>".
    std::string Compile(const std::string& text, bool condition)
    {
        try {
            CMVMachineCallable machine;
            if (condition)
                machine.ParseExpression(text, m_oracle.get());
            else
                machine.Parse(text, m_oracle.get());
            itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
            return itp::TypeName(machine.CheckBodyTypes(&scope).GetValType());
        } catch (const itp::CICppError& error) {
            return "error " + std::to_string(error.m_code) + " at " +
                   std::to_string(error.GetStartPos());
        }
    }

    std::ostringstream m_out;
    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    std::unique_ptr<CMVItp_PStatePlugin> m_oracle;
};

TEST_F(OracleTest, EachKindOfNameReachesTheStoreAsWhatItIs)
{
    struct Row {
        const char* text;
        bool condition;
        const char* type;
        const char* uses;
    };
    const Row rows[] = {
        // Element function and element variable: by name, nothing to compile.
        {"return twice(counter);", false, "int",
         "start[] pending[] ahead[] ahead-pending[] functions[twice] variables[counter]"},
        // A local of the same name as an element is no use of the element.
        {"int counter = 2; return counter;", false, "int",
         "start[] pending[] ahead[] ahead-pending[] functions[] variables[]"},
        // A production called in statements parses a text: a start production.
        {"int n = Num(\"2\", 3); return n;", false, "int",
         "start[Num] pending[Num] ahead[] ahead-pending[] functions[] variables[]"},
        {"return Ahead(\"x\");", false, "bool",
         "start[Ahead] pending[Ahead] ahead[] ahead-pending[] functions[] variables[]"},
        // In a condition it runs as a look-ahead on the input.
        {"Ahead() && counter > 0", true, "bool",
         "start[] pending[] ahead[Ahead] ahead-pending[Ahead] functions[] variables[counter]"},
        {"Num(2) || twice(1) > 1", true, "bool",
         "start[] pending[] ahead[Num] ahead-pending[Num] functions[twice] variables[]"},
        // The element hides the production of the same name.
        {"return twice(1);", false, "int",
         "start[] pending[] ahead[] ahead-pending[] functions[twice] variables[]"},
        // Unknown names are refused and enter nothing.
        {"return nope(1);", false, "error 59 at 7",
         "start[] pending[] ahead[] ahead-pending[] functions[] variables[]"},
        {"return nope;", false, "error 64 at 7",
         "start[] pending[] ahead[] ahead-pending[] functions[] variables[]"},
        {"nope()", true, "error 59 at 0",
         "start[] pending[] ahead[] ahead-pending[] functions[] variables[]"},
        {"Ahead() || nope", true, "error 64 at 11",
         "start[] pending[] ahead[Ahead] ahead-pending[Ahead] functions[] variables[]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CCoData store(&m_errors, &m_project);
        CMVItp_PStatePlugin oracle(false, &m_out, nullptr, nullptr, m_project, store);
        CMVMachine::InitDynamicScanner(&oracle);
        EXPECT_EQ(Compile(row.text, row.condition), row.type);
        EXPECT_EQ(Uses(store), row.uses);
        CMVMachine::InitDynamicScanner(m_oracle.get());
    }
}

// What the interpreter made of a name agrees with what the oracle says of it.
TEST_F(OracleTest, TheOraclesAnswersMatchWhatTheCodeSees)
{
    const auto kInt = itp::Code(itp::ETypeCode::Int);
    const auto kVoid = itp::Code(itp::ETypeCode::Void);
    struct Row {
        const char* name;
        const char* use;  // statements using the name, checked for their type
        bool function;
        bool value;
        bool variable;
        bool params;
        uint8_t type;
    };
    const Row rows[] = {
        {"twice", "return twice(1);", true, true, false, true, kInt},
        {"counter", "return counter;", false, true, true, false, kInt},
        {"Num", "return Num(\"1\", 1);", true, true, false, true, kInt},
        {"Ahead", "return Ahead(\"\");", true, false, false, false, kVoid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(m_oracle->IsElement(row.name));
        EXPECT_EQ(m_oracle->IsFunction(row.name), row.function);
        EXPECT_EQ(m_oracle->IsRValue(row.name), row.value);
        EXPECT_EQ(m_oracle->IsRValue(row.name, CItp_PStatePlugin::SVariableTag()), row.variable);
        EXPECT_EQ(m_oracle->HasParams(row.name), row.params);
        EXPECT_EQ(m_oracle->GetType(row.name), row.type);
        // A value-less production yields whether it matched.
        EXPECT_EQ(Compile(row.use, false),
                  itp::TypeName(row.type == kVoid ? itp::Code(itp::ETypeCode::Bool) : row.type));
    }
    EXPECT_FALSE(m_oracle->IsElement("nope"));
    EXPECT_EQ(m_oracle->GetType("nope"), itp::Code(itp::ETypeCode::Undefined));
}

// The engine hands the oracle an IF node's list only while the node's
// condition is parsed; the look-ahead productions it uses must be in the list
// by then, not only after the later type check.
TEST_F(OracleTest, AnIfConditionsLookAheadsLandInTheNodesList)
{
    struct Row {
        const char* condition;
        std::vector<std::string> list;
        const char* ahead;
    };
    const Row rows[] = {
        {"Ahead()", {"Ahead"}, "Ahead"},
        {"Ahead() || Num(2) && Ahead()", {"Ahead", "Num", "Ahead"}, "Ahead Num"},
        {"twice(counter) > 2", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        CCoData store(&m_errors, &m_project);
        CMVItp_PStatePlugin oracle(false, &m_out, nullptr, nullptr, m_project, store);
        CMVMachine::InitDynamicScanner(&oracle);
        auto node =
            std::make_unique<CProduction_IF>(0, m_project.FindProduction("Num"), row.condition);
        node->SetInterpretable(true);
        oracle.SetUsedLookAheadStartProds(&node->GetUsedLookAheadStartProds());
        EXPECT_TRUE(node->ParseMachine(&m_errors, &oracle, false));
        oracle.SetUsedLookAheadStartProds(nullptr);
        EXPECT_EQ(node->GetUsedLookAheadStartProds(), row.list);

        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        bool ok = true;
        node->CheckTypes(&scope, 0, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(m_errors.GetErrorCount(), 0);
        // The check adds nothing to the list and the store holds each once.
        EXPECT_EQ(node->GetUsedLookAheadStartProds(), row.list);
        std::string ahead;
        for (auto range = store.TempNewStartProdForLA(); range.Step();)
            ahead += (ahead.empty() ? "" : " ") + range.Current()->first;
        EXPECT_EQ(ahead, row.ahead);
        CMVMachine::InitDynamicScanner(m_oracle.get());
    }
}

}  // namespace
