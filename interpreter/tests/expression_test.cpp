/*
 * Checks what an expression node answers when its class overrides only the operations without a
 * default: a minimal node is built, its inherited methods are called directly, and the one default
 * that raises is caught so that its code and text can be compared.
 */
#include "interpreter/expression.h"

#include <gtest/gtest.h>

#include "interpreter/enginevalues.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/variable.h"

namespace {

// A node kind that defines only the operations without default.
class CBareNode final : public itp::CExpression {
public:
    uint8_t GetType() const override { return 3; }
    itp::CVariable CheckTypes(itp::CScopeBase*, int32_t) override { return {}; }
    itp::CVariable Eval(itp::CScopeBase*) override { return {}; }
    void Print(int32_t, std::ostream&, SPrintIndent&, int32_t) override {}
};

TEST(ExpressionTest, DefaultsAnswerNeutrallyAndGetReferenceRaises77)
{
    CBareNode node;
    EXPECT_EQ(node.GetNext(), nullptr);
    EXPECT_EQ(node.GetReturn(), 0);
    EXPECT_EQ(node.PluginHookF(), 1);
    for (int32_t word :
         {node.PluginHookC(), node.PluginHookD(), node.PluginHookE(), node.PluginHookG(),
          node.PluginHookI(), node.PluginHookJ(), node.PluginHookK(), node.PluginHookL()})
        EXPECT_EQ(word, 0);
    EXPECT_EQ(node.PluginHookM(), "");
    node.PluginHookA(1);
    node.PluginHookH(1);
    itp::CVariable handed(new itp::CValueBoolConst(true), true);
    node.SetReturnVariable(handed);
    EXPECT_EQ(handed.GetValue()->GetRefCount(), 1);  // the copy was discarded
    try {
        // This default throws instead of returning, so the line after it is reached only when no
        // error came; without that line a silent return would pass unnoticed.
        node.GetReference(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.m_code, 77);
        EXPECT_STREQ(error.GetText(), "A variable reference is required");
    }
}

}  // namespace
