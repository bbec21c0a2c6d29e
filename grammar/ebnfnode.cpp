/*
 * Links the tree records of grammar nodes into parent, first-child and sibling chains and walks
 * them without recursion. A record stores links only: its flags, kind and name are reached through
 * `CProduction::OwnerOf`, so it works only inside a node. Siblings are linked first and the chain
 * is then given to `AddChildren`, which sets the parent links that `GetBreadthFirstNext` climbs
 * by.
 */
#include "grammar/ebnfnode.h"

#include "foundation/trace.h"
#include "grammar/production.h"

CEBNFNode::CEBNFNode()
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
        // With children B and C under A, and D under B, the order from A is A, B, D, C, then null.
        // The climb does not stop where a walk began: one begun at B goes on to C.
        for (CEBNFNode* record = this; record != nullptr; record = record->m_pParent) {
            if (record->m_pNextSibling) return record->m_pNextSibling;
        }
        return nullptr;
    });
}

void CEBNFNode::ClearLinks()
{
    Traced("CEBNFNode::ClearLinks", trace::kAccessor, [&] {
        SEBNFRecordFlags& flags = Flags();
        flags.isSuccessor = false;
        flags.isLast = false;
        flags.lastChildKnown = false;
        // Only this record's side is cut; its former children still name it as their parent.
        m_pParent = nullptr;
        m_pFirstChild = nullptr;
        m_pNextSibling = nullptr;
    });
}

SEBNFRecordFlags& CEBNFNode::Flags() const { return CProduction::OwnerOf(this)->m_RecordFlags; }

void CEBNFNode::SetLocalOptions(bool value) { Flags().localOptions = value; }

bool CEBNFNode::GetLocalOptions() const { return Flags().localOptions; }

void CEBNFNode::SetIsSuccessor(bool value) { Flags().isSuccessor = value; }

bool CEBNFNode::GetIsSuccessor() const { return Flags().isSuccessor; }

bool CEBNFNode::GetIsLast() const { return Flags().isLast; }

void CEBNFNode::SetFirstChild(CEBNFNode* child)
{
    m_pFirstChild = child;
    Flags().lastChildKnown = false;
}

CProduction* CEBNFNode::GetProduction() const { return CProduction::OwnerOf(this); }

ENodeKind CEBNFNode::GetType() const { return GetProduction()->GetType(); }

std::string_view CEBNFNode::GetName() const { return GetProduction()->StoredNameView(); }

const char* CEBNFNode::GetNameText() const { return GetProduction()->StoredName(); }

CEBNFNode* CEBNFNode::MarkLast()
{
    return Traced("CEBNFNode::MarkLast", trace::kAccessor, [&] {
        CEBNFNode* last = this;
        while (last->m_pNextSibling) last = last->m_pNextSibling;
        // An earlier last record keeps its flag: after adding chain A-B and then chain C, both B
        // and C carry it.
        last->Flags().isLast = true;
        return last;
    });
}

bool CEBNFNode::AddChildren(CEBNFNode* chain)
{
    CEBNFNode* lastChild = nullptr;
    return AddChildren(chain, lastChild);
}

bool CEBNFNode::AddChildren(CEBNFNode* chain, CEBNFNode*& lastChild)
{
    return Traced("CEBNFNode::AddChildren", trace::kStep, [&] {
        if (chain == nullptr) return false;
        chain->m_pParent = this;
        for (CEBNFNode* record = chain->m_pNextSibling; record; record = record->m_pNextSibling) {
            record->m_pParent = this;
            record->Flags().isSuccessor = true;
        }
        if (m_pFirstChild == nullptr) {
            m_pFirstChild = chain;
        } else {
            // The remembered child is dereferenced here, so it must still exist while the flag is
            // set. After chain A-B, adding C starts at B instead of A.
            CEBNFNode* last =
                Flags().lastChildKnown && lastChild != nullptr && lastChild->m_pParent == this
                    ? lastChild
                    : m_pFirstChild;
            while (last->m_pNextSibling) last = last->m_pNextSibling;
            last->m_pNextSibling = chain;
        }
        lastChild = chain->MarkLast();
        Flags().lastChildKnown = true;
        return true;
    });
}
