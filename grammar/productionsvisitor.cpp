/*
 * Gives the visitor interfaces their out-of-line destructors and answers their stop test, which
 * passes from a visitor through one shared function to the compilation's progress.
 */
#include "grammar/productionsvisitor.h"

#include "foundation/compilerprogress.h"
#include "foundation/trace.h"

bool DoTestContinue(CCompilerProgressAbstr* progress)
{
    return Traced("productionsvisitor.cpp: DoTestContinue", trace::kMethod,
                  [&] { return progress == nullptr || progress->TestContinue(); });
}

// The flag is overwritten on each call, not latched: after a stop answer, a later go-on answer
// clears it again, so IsStopped tells only the latest answer.
#define KIV_DEFINE_STOP_TEST(Class)                                  \
    Class::~Class() = default;                                       \
    bool Class::TestContinue()                                       \
    {                                                                \
        return Traced(#Class "::TestContinue", trace::kMethod, [&] { \
            const bool goOn = DoTestContinue(m_pProgress);           \
            m_bStopped = !goOn;                                      \
            return goOn;                                             \
        });                                                          \
    }

// The scope interface is left out because it declares neither TestContinue nor the two fields the
// macro body uses.
KIV_DEFINE_STOP_TEST(CProductionVisitor)
KIV_DEFINE_STOP_TEST(CProdVisitorWithReturn)
KIV_DEFINE_STOP_TEST(CProductionVisitorProdPtr)
KIV_DEFINE_STOP_TEST(CProductionVisitorSet)
KIV_DEFINE_STOP_TEST(CProductionVisitorLinkParam)

#undef KIV_DEFINE_STOP_TEST

CProductionVisitorScope::~CProductionVisitorScope() = default;
