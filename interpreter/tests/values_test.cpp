/*
 * Tests the interpreter's values and the variables that hold them. The type code tests cover
 * names, conversions and the merging of return types. The value tests check which error an
 * unsupported operation raises and what a value writes for the debugger. The variable tests follow
 * the reference count through copies and assignments, the flags beside the value, and the trace
 * lines of the accessors. Stub values with a free type code stand in for real ones, so a case can
 * be set up from its code alone.
 */
#include "interpreter/valuebase.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/whaterror.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/debuginfosink.h"
#include "interpreter/enginevalues.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/variable.h"
#include "tests/support/log_capture.h"

namespace {

using itp::CVariable;

// A value of any type code that counts its deletions.
class CTestValue final : public itp::CValueBase {
public:
    CTestValue(uint8_t type, int* deletions) : m_type(type), m_deletions(deletions) {}
    ~CTestValue() override
    {
        // Counts each deletion, so a test can tell a value that was released once from one that
        // leaked or was released twice.
        if (m_deletions != nullptr) ++*m_deletions;
    }
    // The clone gets no counter, so its deletion does not mix with that of the original.
    CValueBase* Clone() const override { return new CTestValue(m_type, nullptr); }
    uint8_t GetType() const override { return m_type; }
    // Returns a plain undefined variable without flags. A const or member flag seen on a subscript
    // result must therefore come from the variable that forwarded the call.
    CVariable Subscript(const CVariable&, bool) override { return CVariable(); }

private:
    uint8_t m_type;
    int* m_deletions;  // not owned; may be null
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): type then return state, as a variable reads
CVariable Typed(uint8_t type, uint8_t ret = 0)
{
    // The variable is the only holder of the new value and is not constant. Its return state is
    // set separately, because the constructor does not take one.
    CVariable variable(new CTestValue(type, nullptr), false);
    variable.SetRet(ret);
    return variable;
}

TEST(TypeCodeTest, NamesByCode)
{
    // The rows take samples around the ends of the code ranges. Code 58 is unknown although 57 and
    // 59 are named, and codes up to 255 must give a text as well.
    const std::vector<std::pair<int, std::string>> rows = {{0, "undefined"},
                                                           {1, "void"},
                                                           {2, "NULL"},
                                                           {3, "bool"},
                                                           {6, "unsigned long"},
                                                           {9, "char"},
                                                           {10, "str"},
                                                           {11, "boost::format"},
                                                           {19, "vdnode"},
                                                           {20, "vbool::cursor"},
                                                           {27, "vdnode::cursor"},
                                                           {28, "mstrbool"},
                                                           {43, "mstrdnode::cursor"},
                                                           {44, "function"},
                                                           {45, "mstrfun"},
                                                           {52, "dnode_mstrfun"},
                                                           {53, "scope"},
                                                           {57, "State"},
                                                           {58, "unknown type"},
                                                           {59, "type"},
                                                           {60, "unknown type"},
                                                           {200, "unknown type"},
                                                           {255, "unknown type"}};
    for (const auto& [code, name] : rows) EXPECT_EQ(itp::TypeName(code), name) << code;
    // The wide flag changes the name of the format type, while "str" keeps its name.
    EXPECT_EQ(itp::TypeName(11, /*wide=*/true), "boost::wformat");
    EXPECT_EQ(itp::TypeName(10, /*wide=*/true), "str");
}

TEST(TypeCodeTest, NumericCodesAndConversions)
{
    // Goes through every value a byte can hold, so the range from 3 (bool) to 9 (char) is pinned
    // at both ends.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(itp::IsNumeric(code), code >= 3 && code <= 9) << code;
    struct Row {
        int from, to;
        bool convertible;
    };
    // Conversion is not symmetric. NULL (2) converts to int (4) but not back, and void (1)
    // converts to undefined (0) but not back. Numeric codes convert into each other, as 3 to 8 and
    // 9 to 3 show, and equal codes convert even when they are unknown, such as 200.
    const std::vector<Row> rows = {
        {0, 0, true},   {0, 1, false},   {0, 2, false},  {0, 4, false},  {1, 0, true},
        {1, 1, true},   {1, 4, false},   {2, 2, true},   {2, 4, true},   {2, 9, true},
        {2, 10, false}, {4, 2, false},   {3, 8, true},   {9, 3, true},   {4, 10, false},
        {10, 4, false}, {12, 13, false}, {17, 17, true}, {58, 58, true}, {200, 200, true},
        {10, 0, false}};
    for (const Row& row : rows)
        EXPECT_EQ(itp::IsConvertible(row.from, row.to), row.convertible)
            << row.from << " -> " << row.to;
}

TEST(TypeCodeTest, EstimateReturnTypeMergesReturnStates)
{
    enum class EPick { First, Second };
    struct Row {
        uint8_t retA, retB;
        bool alternatives;
        EPick pick;
    };
    // A state of 0 gives way to the other one. For two different non-zero states, alternatives
    // take the smaller and a sequence takes the larger: 1 and 2 pick the first with the flag set
    // and the second without. Equal states pick the first.
    const std::vector<Row> rows = {
        {1, 2, true, EPick::First},  {1, 2, false, EPick::Second}, {2, 1, true, EPick::Second},
        {2, 1, false, EPick::First}, {0, 2, true, EPick::Second},  {0, 2, false, EPick::Second},
        {2, 0, true, EPick::First},  {2, 0, false, EPick::First},  {0, 1, false, EPick::Second},
        {2, 2, true, EPick::First},  {0, 0, false, EPick::First}};
    for (const Row& row : rows) {
        // Types 4 and 8 are both numeric and thus convertible, so no row can fail on its types and
        // the states alone decide.
        const CVariable a = Typed(4, row.retA);
        const CVariable b = Typed(8, row.retB);
        const CVariable result = itp::EstimateReturnType(a, b, row.alternatives, 0);
        const CVariable& expected = row.pick == EPick::First ? a : b;
        // Comparing the value pointers shows which operand was handed on, which equal types or
        // contents could not.
        EXPECT_EQ(result.GetValue(), expected.GetValue())
            << int(row.retA) << "," << int(row.retB) << " alt " << row.alternatives;
        EXPECT_EQ(result.GetRet(), expected.GetRet());
    }
    // Equal non-zero states need convertible types; without a return no check.
    try {
        // Both states are 2 and str does not convert to int, so error 19 is raised. The last
        // argument, 17, becomes its start position.
        itp::EstimateReturnType(Typed(10, 2), Typed(4, 2), true, 17);
        ADD_FAILURE() << "no error";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.m_code, 19);
        EXPECT_STREQ(error.GetText(), "Incompatible return types: \"str\" and \"int\"");
        EXPECT_EQ(error.GetStartPos(), 17);
    }
    // The same two types pass here, because with both states 0 there is no return to check. The
    // first operand is returned.
    const CVariable first = Typed(10, 0);
    EXPECT_EQ(itp::EstimateReturnType(first, Typed(4, 0), false, 0).GetValue(), first.GetValue());
}

// The id and text an operation raises.
std::string Raised(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const itp::CICppError& error) {
        // A value has no source position to report, so its errors are expected to start at 0.
        EXPECT_EQ(error.GetStartPos(), 0);
        return std::to_string(error.m_code) + " " + error.GetText();
    }
    // Differs from every expected text, so an operation that raises nothing fails its row.
    return "nothing raised";
}

TEST(ValueBaseTest, DefaultsRaiseTheirMessageWithTheOperationText)
{
    const CVariable undefined;
    const CVariable boolean(new itp::CValueBoolConst(true), true);
    const CVariable integer = Typed(4);
    std::vector<CVariable> arguments;
    std::ostringstream narrow;
    std::wostringstream wide;
    // Some operations are called on the value itself instead of through the variable. These
    // references are valid only while the two variables above hold their values.
    itp::CValueBase& undefinedValue = *undefined.GetValue();
    itp::CValueBase& boolValue = *boolean.GetValue();
    struct Row {
        std::string name;
        // The operations capture the locals by reference, so they must run before this test's
        // variables go out of scope.
        std::function<void()> operation;
        std::string expected;
    };
    // Error 18 names both types of a failed conversion, 25 names the operation and one type, and
    // 22 names the operator and both operand types. The texts are compared exactly, including the
    // leading colon in ": Call" and the trailing blank. Writing an undefined value raises 35,
    // while writing a boolean raises 25.
    const std::vector<Row> rows = {
        {"AsString", [&] { boolean.AsString(); },
         "18 It's not possible to convert \"bool\" to \"str\""},
        {"AsInteger", [&] { undefined.AsInteger(); },
         "18 It's not possible to convert \"undefined\" to \"int\""},
        {"AsUnsignedInt", [&] { boolean.AsUnsignedInt(); },
         "18 It's not possible to convert \"bool\" to \"unsigned int\""},
        {"AsDouble", [&] { boolean.AsDouble(); },
         "18 It's not possible to convert \"bool\" to \"double\""},
        {"Lookup", [&] { undefined.Lookup("size", false); }, "60 Unknown member undefined::size"},
        {"ParamEnd", [&] { boolValue.ParamEnd(nullptr); }, "69 A value has no parameters"},
        {"ParamEnd 2", [&] { boolValue.ParamEnd(nullptr, arguments); },
         "69 A value has no parameters"},
        {"CheckCall", [&] { boolean.CheckCall(nullptr, arguments); },
         "55 Type check is not possible"},
        {"Subscript", [&] { boolean.Subscript(integer, false); },
         "25 \": Subscript\" cannot be applied on \"bool\" "},
        {"Call", [&] { undefined.Call(nullptr, arguments); },
         "25 \": Call\" cannot be applied on \"undefined\" "},
        {"unary -", [&] { boolean.OperatorUnaryMinus(); },
         "25 \": operator unary -\" cannot be applied on \"bool\" "},
        {"prefix --", [&] { boolean.OperatorDecrPre(); },
         "25 \"prefix -\" cannot be applied on \"bool\" "},
        {"postfix --", [&] { boolean.OperatorDecrPost(); },
         "25 \"postfix --\" cannot be applied on \"bool\" "},
        {"init flag", [&] { boolean.OperatorInit(integer, true); },
         "25 \"init\" cannot be applied on \"bool\" "},
        {"cout", [&] { boolValue << narrow; }, "25 \"cout << \" cannot be applied on \"bool\" "},
        {"wcout", [&] { boolValue << wide; }, "25 \"wcout << \" cannot be applied on \"bool\" "},
        {"plus", [&] { undefined.OperatorPlus(integer); },
         "22 \"+\" cannot be applied on undefined and int"},
        {"assign", [&] { boolean.OperatorAssign(undefined); },
         "22 \"=\" cannot be applied on bool and undefined"},
        {"init", [&] { boolean.OperatorInit(integer); },
         "22 \"init\" cannot be applied on bool and int"},
        {"rshift assign", [&] { boolean.OperatorRShiftAssign(integer); },
         "22 \">>=\" cannot be applied on bool and int"},
        {"less equal", [&] { boolean.OperatorLessEqual(integer); },
         "22 \"<=\" cannot be applied on bool and int"},
        {"equality", [&] { static_cast<void>(undefined == undefined); },
         "22 \"==\" cannot be applied on undefined and undefined"},
        {"undefined cout", [&] { undefinedValue << narrow; },
         "35 \"undefined\" cannot be written to out"},
        {"undefined wcout", [&] { undefinedValue << wide; },
         "35 \"undefined\" cannot be written to out"},
    };
    for (const Row& row : rows) EXPECT_EQ(Raised(row.operation), row.expected) << row.name;
    EXPECT_FALSE(boolValue.IsModifying(0));
    // Reading an undefined value as a boolean answers false and raises nothing, unlike reading it
    // as an integer in the rows above.
    EXPECT_FALSE(undefined.AsBoolean());
    EXPECT_TRUE(boolean.AsBoolean());
}

// Records what a value writes into the debugger's sink.
class CRecordingSink final : public itp::DebugInfoSink {
public:
    // Every call adds one entry, so the comparison checks the order of the calls as well as their
    // content, and an extra call would show up too.
    void SetTypeText(const std::string& text) override { m_calls.push_back("type " + text); }
    void SetValueTexts(const std::string& value, const std::string& detail) override
    {
        m_calls.push_back("texts '" + value + "' '" + detail + "'");
    }
    void SetNumber(int32_t number) override
    {
        m_calls.push_back("number " + std::to_string(number));
    }
    void OpenEntry(const std::string& name) override { m_calls.push_back("open " + name); }
    void CloseEntry() override { m_calls.push_back("close"); }
    std::vector<std::string> m_calls;
};

TEST(ValueBaseTest, DefaultDebugInfoDescribesTheType)
{
    CRecordingSink sink;
    // The temporary variable lives until the end of the statement, so its value still exists while
    // it is being described.
    CVariable(new itp::CValueBoolConst(false), true).GetDebugInfo(sink);
    // The question marks are escaped because two of them followed by a quote form a trigraph,
    // which would change the text under older language rules.
    const std::vector<std::string> expected = {"type bool", "texts '' '\?\?\?'", "number 0"};
    EXPECT_EQ(sink.m_calls, expected);
}

TEST(VariableTest, CopiesShareOneCountedValue)
{
    int deletions = 0;
    {
        CVariable first(new CTestValue(4, &deletions), false);
        // A new value starts with a count of 0, and the variable that takes it raises the count to
        // 1.
        EXPECT_EQ(first.GetValue()->GetRefCount(), 1);
        {
            CVariable second(first);  // NOLINT(performance-unnecessary-copy-initialization): tested
            EXPECT_EQ(first.GetValue(), second.GetValue());
            EXPECT_EQ(first.GetValue()->GetRefCount(), 2);
        }
        // The second handle is gone, but the first still holds the value, so it must not have been
        // deleted yet.
        EXPECT_EQ(deletions, 0);
        first = first;  // self-assignment keeps value and count
        EXPECT_EQ(first.GetValue()->GetRefCount(), 1);
        CVariable other(first);
        // Both sides already hold the same value, so the assignment must leave the count at 2.
        other = first;  // a handle on the same value
        EXPECT_EQ(first.GetValue()->GetRefCount(), 2);
        EXPECT_EQ(deletions, 0);
    }
    // The value goes exactly once, when the last of the two handles leaves the block.
    EXPECT_EQ(deletions, 1);

    // Assignment releases the old value and takes all four bytes.
    int replaced = 0;
    // This variable is the only holder of its value, so the assignment below must delete that
    // value at once.
    CVariable target(new CTestValue(10, &replaced), true);
    target.SetIsMember(true);
    const CVariable source = Typed(4, 2);
    // The flags are replaced along with the value: const and member go from true to false, and the
    // return state goes from 0 to 2. Source and target then share one value, which is why its
    // count is 2.
    target = source;
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(target.GetType(), 4);
    EXPECT_FALSE(target.GetIsConst());
    EXPECT_FALSE(target.GetIsMember());
    EXPECT_EQ(target.GetRet(), 2);
    EXPECT_EQ(source.GetValue()->GetRefCount(), 2);
}

TEST(VariableTest, MadeVariablesCarryTheirValuesType)
{
    const CVariable undefined;
    EXPECT_EQ(undefined.GetType(), 0);
    EXPECT_EQ(undefined.GetValType(), 0);
    // A default-made variable has an undefined value of its own with a count of 1, in contrast to
    // the shared one tested further down.
    EXPECT_EQ(undefined.GetValue()->GetRefCount(), 1);
    const CVariable constant(new itp::CValueBoolConst(true), true);
    EXPECT_EQ(constant.GetType(), 3);
    EXPECT_TRUE(constant.GetIsConst());
    EXPECT_EQ(constant.GetRet(), 0);
    EXPECT_FALSE(constant.GetIsMember());
    EXPECT_TRUE(constant.AsBoolean());
    // The clone has a count of 0 because no variable holds it yet, so it needs another owner that
    // deletes it.
    std::unique_ptr<itp::CValueBase> clone(constant.GetValue()->Clone());
    EXPECT_NE(clone.get(), constant.GetValue());
    EXPECT_EQ(clone->GetRefCount(), 0);
    EXPECT_TRUE(clone->AsBoolean());
    try {
        // A variable must not be made from null. The attempt raises the internal error, so code
        // that reads a variable can rely on there being a value.
        CVariable broken(nullptr, false);
        ADD_FAILURE() << "a null value was accepted";
    } catch (const CWhatErrorInternal& error) {
        EXPECT_STREQ(error.what(), "Internal error : Interpreter is not initialized");
    }
}

// The type checks hand on the shared undefined value where a fresh undefined
// variable was made before: it must read as one, byte for byte, and be one
// counted value per thread that its handles never delete.
TEST(VariableTest, SharedUndefinedReadsAsAFreshUndefinedVariableOfItsThread)
{
    const CVariable fresh;
    const CVariable shared = itp::SharedUndefined();
    EXPECT_EQ(shared.GetType(), fresh.GetType());
    EXPECT_EQ(shared.GetValType(), fresh.GetValType());
    EXPECT_EQ(shared.GetIsConst(), fresh.GetIsConst());
    EXPECT_EQ(shared.GetRet(), fresh.GetRet());
    EXPECT_EQ(shared.GetIsMember(), fresh.GetIsMember());
    EXPECT_FALSE(shared.AsBoolean());
    const itp::CValueBase* const value = shared.GetValue();
    // The starting count is read and not assumed, because other handles of this thread may hold
    // the shared value already. Only the changes by one are checked.
    const int32_t count = value->GetRefCount();
    {
        const CVariable again = itp::SharedUndefined();
        EXPECT_EQ(again.GetValue(), value);
        EXPECT_EQ(value->GetRefCount(), count + 1);
    }
    EXPECT_EQ(value->GetRefCount(), count);
    // The value outlives its temporary handles and is not made anew for each request.
    EXPECT_EQ(itp::SharedUndefined().GetValue(), value);
    const itp::CValueBase* other = nullptr;
    // Only the address leaves the thread. The other thread's value may be gone after the join, so
    // the pointer must be compared and not followed. This thread's value is still held meanwhile,
    // so the two addresses cannot be equal by reuse.
    std::thread([&other] { other = itp::SharedUndefined().GetValue(); }).join();
    EXPECT_NE(other, value);
}

// The handle accessors are inline in the plug-in too: each still writes its
// one trace line when tracing goes below the accessor level, and none above.
TEST(VariableTest, EachHandleAccessorWritesItsTraceLineBelowTheAccessorLevel)
{
    CVariable variable = Typed(4);
    struct Row {
        const char* name;
        std::function<void()> call;
    };
    // The setters store values that differ from those the variable starts with, so the checks
    // after the loop show that they took effect.
    const Row rows[] = {
        {"CVariable::GetValue", [&] { (void)variable.GetValue(); }},
        {"CVariable::GetValType", [&] { (void)variable.GetValType(); }},
        {"CVariable::GetType", [&] { (void)variable.GetType(); }},
        {"CVariable::GetIsConst", [&] { (void)variable.GetIsConst(); }},
        {"CVariable::GetIsMember", [&] { (void)variable.GetIsMember(); }},
        {"CVariable::GetRet", [&] { (void)variable.GetRet(); }},
        {"CVariable::SetConst", [&] { variable.SetConst(true); }},
        {"CVariable::SetIsMember", [&] { variable.SetIsMember(true); }},
        {"CVariable::SetRet", [&] { variable.SetRet(2); }},
    };
    for (const Row& row : rows) {
        // Tests both sides of the limit: one level below it a call writes one line, at the limit
        // it writes none.
        for (const int level : {itp::kHandleTraceLevel - 1, itp::kHandleTraceLevel}) {
            // A new capture for each call keeps lines of earlier calls out of the count. It must
            // exist before the call that it observes.
            CLogCapture log(/*errorLog=*/true, level);
            row.call();
            const bool below = level < itp::kHandleTraceLevel;
            // This has to stop the test on a wrong count, because the first line is read next and
            // an empty list has none.
            ASSERT_EQ(log.Lines().size(), below ? 1u : 0u) << row.name << " at " << level;
            if (below) {
                const std::string& line = log.Lines().front();
                // The blank after the name keeps a longer name that starts the same way from
                // matching.
                EXPECT_NE(line.find(std::string(row.name) + " "), std::string::npos) << line;
            }
        }
    }
    EXPECT_TRUE(variable.GetIsConst());
    EXPECT_TRUE(variable.GetIsMember());
    EXPECT_EQ(variable.GetRet(), 2);
}

TEST(VariableTest, FlaggedSubscriptPassesConstAndMemberOn)
{
    CVariable container = Typed(13);
    container.SetConst(true);
    container.SetIsMember(true);
    // The stub returns an element without flags, so both flags must have been copied from the
    // container by the variable's own Subscript.
    const CVariable element = container.Subscript(Typed(4), /*flag=*/true);
    EXPECT_TRUE(element.GetIsConst());
    EXPECT_TRUE(element.GetIsMember());
    // Without the flag the element stays as the value returned it, even though the container is
    // still constant and a member.
    const CVariable plain = container.Subscript(Typed(4), /*flag=*/false);
    EXPECT_FALSE(plain.GetIsConst());
    EXPECT_FALSE(plain.GetIsMember());
}

}  // namespace
