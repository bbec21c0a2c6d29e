// The engine's name oracle over a small project whose script elements are
// compiled by the real plug-in: the answers about names (elements before
// productions), the names handed to the compile store and the registration
// of the project's names.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "engine/mvitp_pstateplugin.h"
#include "foundation/mverrordata.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machine.h"
#include "persistence/serreaderbinary.h"
#include "project/elementscript.h"
#include "project/mvappldata.h"
#include "runtime/message.h"
#include "tests/support/mvp_writer.h"

namespace {

constexpr uint32_t kBoth = 0x1 | 0x40 | 0x80;  // local options: interpretable and exportable
// Added to kBoth for "table" and "var", giving 0xC1 | 0x2 = 0xC3. The two elements with this bit
// are expected to answer as variables and not as functions.
constexpr uint32_t kVariable = 0x2;

// An oracle that records the names it registers: "<kind> <name>".
class CRecordingOracle final : public CMVItp_PStatePlugin {
public:
    using CMVItp_PStatePlugin::AddToken;
    using CMVItp_PStatePlugin::CMVItp_PStatePlugin;
    // Replaces the base's registration with a log entry. The suffix " scoped" is added when the
    // scope is not empty or the level is not 0, so an entry without it also shows that the name
    // was registered with an empty scope at level 0. Returning true tells the caller that the name
    // was accepted.
    bool AddToken(const std::string& text, const std::string& placeholder, const std::string& scope,
                  int32_t level) override
    {
        added.push_back(placeholder + " " + text + (scope.empty() && level == 0 ? "" : " scoped"));
        return true;
    }
    std::vector<std::string> added;
};

class OracleTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first test; InitInterpreter in SetUp then runs
    // again before each test.
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    OracleTest()
        : m_project(""),
          m_store(&m_errors, &m_project),
          m_oracle(false, &m_out, nullptr, nullptr, m_project, m_store)
    {}
    // Builds the project as bytes in memory and loads it through SerRead, so the tests start from
    // a project that was read, not from fields set by hand.
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        SProjectFile file;
        file.elements = {
            {"both", {"both", "", "return 1;", "", "", "int", kBoth}},
            {"fn", {"fn", "", "", "", "int a", "", kBoth}},
            {"table", {"table", "", "", "", "", "str_mstrfun", kBoth | kVariable}},
            {"var", {"var", "", "", "", "", "int", kBoth | kVariable}},
        };
        // "both" is also the name of an element, so its answers show which of the two wins; "prod"
        // exists as a production alone.
        for (const char* name : {"both", "prod"}) {
            SProjectHead head;
            head.key = name;
            head.fields.element.name = name;
            head.fields.element.text = "EOF";
            file.productions.push_back(head);
        }
        auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        // Declarations are parsed after loading, with errors collected in m_errors. If one is
        // recorded, the assertion fails in SetUp and gtest does not run the test body.
        for (auto it = m_project.GetElementsBegin(); it != m_project.GetElementsEnd(); ++it)
            it->second->ParseDeclaration(&m_errors, false, nullptr);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
    }

    // Members are constructed in this order, and the later ones are given the earlier ones: the
    // store takes the errors and the project, the oracle takes the stream, the project and the
    // store. Keep the order when adding a field.
    std::ostringstream m_out;
    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    CRecordingOracle m_oracle;
};

struct SNameRow {
    const char* name;
    bool element;
    bool function;
    bool rvalue;
    // Expected answer of the IsRValue overload that takes SVariableTag. It is narrower than the
    // plain one: "both" is an rvalue but not a variable.
    bool variable;
    bool params;
    uint8_t type;
};

TEST_F(OracleTest, AnswersForElementsBeforeProductions)
{
    const uint8_t kInt = itp::Code(itp::ETypeCode::Int);
    const uint8_t kVoid = itp::Code(itp::ETypeCode::Void);
    const uint8_t kTable = itp::Code(itp::ETypeCode::StrMStrFun);
    // Function and rvalue do not exclude each other: "both" returns int and takes no parameters,
    // so it is both, while "fn" has a parameter and no return type and is a function alone. An
    // unknown name gives Undefined, which keeps it apart from Void for a name that exists without
    // a return type.
    const SNameRow rows[] = {
        // "both" is an element and a production: the element answers.
        {"both", true, true, true, false, false, kInt},
        {"fn", true, true, false, false, true, kVoid},
        {"table", true, false, true, true, false, kTable},
        {"var", true, false, true, true, false, kInt},
        // A production without return type.
        {"prod", true, true, false, false, false, kVoid},
        {"nope", false, false, false, false, false, itp::Code(itp::ETypeCode::Undefined)},
    };
    for (const SNameRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_oracle.IsElement(row.name), row.element);
        EXPECT_EQ(m_oracle.IsFunction(row.name), row.function);
        EXPECT_EQ(m_oracle.IsRValue(row.name), row.rvalue);
        EXPECT_EQ(m_oracle.IsRValue(row.name, CItp_PStatePlugin::SVariableTag()), row.variable);
        EXPECT_EQ(m_oracle.HasParams(row.name), row.params);
        EXPECT_EQ(m_oracle.GetType(row.name), row.type);
    }
}

TEST_F(OracleTest, RegistersElementsByKindThenProductions)
{
    m_oracle.Parse();
    // "both" is listed twice, once per kind: the precedence of elements holds for questions about
    // a name, not for its registration.
    EXPECT_EQ(m_oracle.added,
              (std::vector<std::string>{"USER_DEFINED_FUNCTION both", "USER_DEFINED_FUNCTION fn",
                                        "FUNCTION_TABLE table", "USER_DEFINED_VARIABLE var",
                                        "PRODUCTION both", "PRODUCTION prod"}));
}

TEST_F(OracleTest, HandsTheUsedNamesToTheCompileStore)
{
    std::vector<std::string> used;
    // From here the oracle also appends to this vector, until the pointer is set back to null.
    m_oracle.SetUsedLookAheadStartProds(&used);
    EXPECT_TRUE(m_oracle.AddUsedLookAheadStartProd("prod"));
    // Known to the store already: still listed for the code being parsed.
    EXPECT_FALSE(m_oracle.AddUsedLookAheadStartProd("prod"));
    m_oracle.SetUsedLookAheadStartProds(nullptr);
    // With no list attached nothing is appended, so the vector ends with two entries after three
    // calls. The result is false because the store has known "prod" since the first call.
    EXPECT_FALSE(m_oracle.AddUsedLookAheadStartProd("prod"));
    EXPECT_EQ(used, (std::vector<std::string>{"prod", "prod"}));
    EXPECT_TRUE(m_store.IsLookAheadStartProd(m_project.FindProduction("prod")));

    EXPECT_TRUE(m_oracle.AddStartProdUsedByItp("both"));
    // False has two causes in these functions: here the project has no such production, below the
    // name is already in the store.
    EXPECT_FALSE(m_oracle.AddStartProdUsedByItp("nope"));
    EXPECT_TRUE(m_oracle.AddFuncUsedByItp("fn"));
    EXPECT_FALSE(m_oracle.AddFuncUsedByItp("fn"));
    EXPECT_TRUE(m_oracle.AddVarUsedByItp("var"));
    EXPECT_FALSE(m_oracle.AddVarUsedByItp("var"));
}

}  // namespace
