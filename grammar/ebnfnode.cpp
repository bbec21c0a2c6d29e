#include "grammar/ebnfnode.h"

#include "foundation/trace.h"
#include "grammar/production.h"

CEBNFNode::CEBNFNode(CProduction* owner) : m_pProduction(owner)
{
    Traced("CEBNFNode::CEBNFNode(CProduction* xpProduction)", trace::kAccessor, [] {});
}

CEBNFNode::CEBNFNode(CProduction* owner, ENodeKind kind, bool isSuccessor)
    : m_pProduction(owner), m_nType(kind), m_bIsSuccessor(isSuccessor)
{
    Traced("CEBNFNode::CEBNFNode", trace::kAccessor, [] {});
}

CEBNFNode::~CEBNFNode()
{
    Traced("CEBNFNode::~CEBNFNode", trace::kAccessor, [] {});
}

CEBNFNode* CEBNFNode::GetBreadthFirstNext()
{
    return Traced("CEBNFNode::GetBreadthFirstNext", trace::kQuery, [&]() -> CEBNFNode* {
        if (m_pFirstChild) return m_pFirstChild;
        for (CEBNFNode* record = this; record != nullptr; record = record->m_pParent) {
            if (record->m_pNextSibling) return record->m_pNextSibling;
        }
        return nullptr;
    });
}

void CEBNFNode::ClearLinks()
{
    Traced("CEBNFNode::ClearLinks", trace::kAccessor, [&] {
        m_bIsSuccessor = false;
        m_bIsLast = false;
        m_pParent = nullptr;
        m_pFirstChild = nullptr;
        m_pNextSibling = nullptr;
        m_pLastChild = nullptr;
    });
}

std::string_view CEBNFNode::GetName() const { return m_pProduction->StoredNameView(); }

const char* CEBNFNode::GetNameText() const { return m_pProduction->StoredName(); }

CEBNFNode* CEBNFNode::MarkLast()
{
    return Traced("CEBNFNode::MarkLast", trace::kAccessor, [&] {
        CEBNFNode* last = this;
        while (last->m_pNextSibling) last = last->m_pNextSibling;
        last->m_bIsLast = true;
        return last;
    });
}

bool CEBNFNode::AddChildren(CEBNFNode* chain)
{
    return Traced("CEBNFNode::AddChildren", trace::kStep, [&] {
        if (chain == nullptr) return false;
        chain->m_pParent = this;
        for (CEBNFNode* record = chain->m_pNextSibling; record; record = record->m_pNextSibling) {
            record->m_pParent = this;
            record->m_bIsSuccessor = true;
        }
        if (m_pFirstChild == nullptr) {
            m_pFirstChild = chain;
            m_pLastChild = chain->MarkLast();
        } else {
            CEBNFNode* last = m_pLastChild != nullptr && m_pLastChild->m_pParent == this
                                  ? m_pLastChild
                                  : m_pFirstChild;
            while (last->m_pNextSibling) last = last->m_pNextSibling;
            last->m_pNextSibling = chain;
            m_pLastChild = last->MarkLast();
        }
        return true;
    });
}
