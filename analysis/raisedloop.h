// Internal to analysis/: raises a node's loop count for the length of a scope.
//
// A repetition whose loop count is above 0 answers as a loop that may end
// (nullable, ready); the passes raise it while they look at the loop from
// inside its own body. The count is lowered again when the scope ends, also
// when an exception passes. Kinds without a loop count ignore both calls; a
// null node is allowed and does nothing.
#pragma once

#include "grammar/production.h"

class [[nodiscard]] CRaisedLoop {
public:
    explicit CRaisedLoop(CProduction* node) : m_pNode(node)
    {
        if (m_pNode != nullptr) m_pNode->IncrLoopCount();
    }
    ~CRaisedLoop()
    {
        if (m_pNode != nullptr) m_pNode->DecrLoopCount();
    }
    CRaisedLoop(const CRaisedLoop&) = delete;
    CRaisedLoop& operator=(const CRaisedLoop&) = delete;

private:
    CProduction* m_pNode;  // borrowed; null: nothing raised
};
