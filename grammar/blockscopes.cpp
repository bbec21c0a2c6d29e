#include "grammar/blockscopes.h"

#include "interpreter/scopes.h"

CBlockScopeStack::~CBlockScopeStack() { Clear(); }

void CBlockScopeStack::Push(itp::CScopeBlock* scope) { m_scopes.push_back(scope); }

itp::CScopeBase* CBlockScopeStack::Pop()
{
    if (m_scopes.empty()) return nullptr;
    delete m_scopes.back();
    m_scopes.pop_back();
    return m_scopes.empty() ? nullptr : m_scopes.back();
}

void CBlockScopeStack::Clear()
{
    // Innermost first: a block is destroyed before the blocks it was opened in.
    while (!m_scopes.empty()) {
        delete m_scopes.back();
        m_scopes.pop_back();
    }
}
