#include "grammar/chainanswers.h"

#include <map>
#include <tuple>

namespace {
struct SPass {
    std::map<std::pair<const CProduction*, bool>, CProduction_ANY*> leadingAny;
    std::map<std::tuple<const CProduction*, int32_t, int32_t>, bool> directBreak;
};
thread_local SPass* g_pPass = nullptr;  // the pass that lives now on this thread, if any
}  // namespace

CChainAnswersPass::CChainAnswersPass() : m_bBegan(g_pPass == nullptr)
{
    if (m_bBegan) g_pPass = new SPass;
}

CChainAnswersPass::~CChainAnswersPass()
{
    if (!m_bBegan) return;
    delete g_pPass;
    g_pPass = nullptr;
}

bool FindLeadingAny(const CProduction* node, bool withinRule, CProduction_ANY*& any)
{
    if (g_pPass == nullptr) return false;
    const auto found = g_pPass->leadingAny.find({node, withinRule});
    if (found == g_pPass->leadingAny.end()) return false;
    any = found->second;
    return true;
}

void KeepLeadingAny(const CProduction* node, bool withinRule, CProduction_ANY* any)
{
    if (g_pPass != nullptr) g_pPass->leadingAny[{node, withinRule}] = any;
}

bool FindDirectBreak(const CProduction* node, int32_t breakSym, int32_t depth, bool& answer)
{
    if (g_pPass == nullptr) return false;
    const auto found = g_pPass->directBreak.find({node, breakSym, depth});
    if (found == g_pPass->directBreak.end()) return false;
    answer = found->second;
    return true;
}

void KeepDirectBreak(const CProduction* node, int32_t breakSym, int32_t depth, bool answer)
{
    if (g_pPass != nullptr) g_pPass->directBreak[{node, breakSym, depth}] = answer;
}
