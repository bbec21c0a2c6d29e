// Internal to grammar/: the owned stack of block scopes that the alternatives,
// IF and repetition nodes keep for the passes they open one step at a time.
//
// The most recent scope is on top. Entries may be null (a null pushed stands
// for "no block"); every non-null entry is owned and destroyed when it leaves
// the stack, and all are destroyed with the stack.
#pragma once

#include <vector>

#include "interpreter/itp_fwd.h"

namespace itp {
class CScopeBlock;
}  // namespace itp

class CBlockScopeStack {
public:
    CBlockScopeStack() = default;
    ~CBlockScopeStack();
    CBlockScopeStack(const CBlockScopeStack&) = delete;
    CBlockScopeStack& operator=(const CBlockScopeStack&) = delete;

    // Takes ownership of `scope` (null allowed) and puts it on top.
    void Push(itp::CScopeBlock* scope);
    // Destroys the top entry; answers the new top, null when none is left
    // (also for an empty stack, which stays as it is).
    itp::CScopeBase* Pop();
    // Destroys every entry.
    void Clear();
    bool Empty() const { return m_scopes.empty(); }
    std::size_t Size() const { return m_scopes.size(); }

private:
    std::vector<itp::CScopeBlock*> m_scopes;  // owned, most recent last
};
