// `CEBNFNode`: the tree record every production node embeds.
//
// It mirrors the node's parent, first-child and next-sibling links record by
// record and carries the node's kind and name, so that the EBNF tree can be
// walked without the nodes' own links. Alternatives and IF nodes list their
// alternative or branch chains as record children while their node links
// stay empty; the inclusion node's first child and next sibling are node
// links only.
// Invariants: the owner is the node that embeds the record; the kind equals
// the owner's type code; the tree index is always 0.
// Ownership: the record owns nothing; every link is borrowed, and its name is
// the owner's (a copy in every node of a large grammar cost megabytes).
// Not a node: it never steps, analyses or deletes anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grammar/prodtypes.h"

class CProduction;

class CEBNFNode final {
public:
    explicit CEBNFNode(CProduction* owner);
    CEBNFNode(CProduction* owner, ENodeKind kind, bool isSuccessor);
    CEBNFNode(const CEBNFNode&) = delete;
    CEBNFNode& operator=(const CEBNFNode&) = delete;

    // Not virtual: nothing derives from the record, and a table pointer
    // would cost every node of a large grammar a word.
    ~CEBNFNode();
    // The next record of a walk in which a record comes before its children
    // and its children before its next sibling; null at the end.
    CEBNFNode* GetBreadthFirstNext();

    // Tree index 0, flags false, links null; owner, kind, name and the
    // local-options flag stay.
    void ClearLinks();
    // The owner's name without a copy; valid until the name changes.
    std::string_view GetName() const;
    const char* GetNameText() const;
    void SetType(ENodeKind kind) { m_nType = kind; }
    ENodeKind GetType() const { return m_nType; }
    void SetLocalOptions(bool value) { m_bLocalOptions = value; }
    bool GetLocalOptions() const { return m_bLocalOptions; }
    // Always 0: no record ever had another, so none keeps one (every node
    // of a large grammar embeds a record).
    int32_t GetTreeIndex() const { return 0; }
    void SetIsSuccessor(bool value) { m_bIsSuccessor = value; }
    bool GetIsSuccessor() const { return m_bIsSuccessor; }
    bool GetIsLast() const { return m_bIsLast; }
    CProduction* GetProduction() const { return m_pProduction; }

    // Follows next-sibling links to the last record of this record's chain,
    // marks it last and answers it.
    CEBNFNode* MarkLast();

    void SetParent(CEBNFNode* parent) { m_pParent = parent; }
    CEBNFNode* GetParent() const { return m_pParent; }
    // Also forgets the remembered last child: the chain may be another now.
    void SetFirstChild(CEBNFNode* child)
    {
        m_pFirstChild = child;
        m_pLastChild = nullptr;
    }
    CEBNFNode* GetFirstChild() const { return m_pFirstChild; }
    void SetNextSibling(CEBNFNode* next) { m_pNextSibling = next; }
    CEBNFNode* GetNextSibling() const { return m_pNextSibling; }

    // Appends a chain of records as children of this record: each gets this
    // record as parent, every one after the first the successor flag; the
    // chain's last record is marked last. False for a null chain. The last
    // record is remembered, so a node with many alternatives appends each in
    // time of its own chain's length, not of all children so far.
    bool AddChildren(CEBNFNode* chain);

private:
    CProduction* m_pProduction;            // the node that embeds this record
    ENodeKind m_nType = ENodeKind::Plain;  // the owner's kind
    bool m_bIsSuccessor = false;           // the owner follows an earlier sibling in its chain
    bool m_bIsLast = false;                // the owner was last when a chain of children was added
    bool m_bLocalOptions = false;          // production heads: the head has local options
    CEBNFNode* m_pParent = nullptr;        // record of the parent, borrowed
    CEBNFNode* m_pFirstChild = nullptr;    // record of the first child, borrowed
    CEBNFNode* m_pNextSibling = nullptr;   // record of the next sibling, borrowed
    // The last child when `AddChildren` ended, borrowed; a starting point
    // only: the walk to the end goes on from it, and it is not taken once
    // the first child was set anew or the record left this parent.
    CEBNFNode* m_pLastChild = nullptr;
};
