// `CEBNFNode`: the tree record every production node holds.
//
// It mirrors the node's parent, first-child and next-sibling links record by
// record and answers the node's kind and name, so that the EBNF tree can be
// walked without the nodes' own links. Alternatives and IF nodes list their
// alternative or branch chains as record children while their node links
// stay empty; the inclusion node's first child and next sibling are node
// links only.
// Invariants: the owner is the node that holds the record in its
// `CEBNFNodeSlot`; the kind is the owner's type code; the tree index is
// always 0.
// Ownership: the record owns nothing; every link is borrowed, and its kind
// and name are the owner's (a copy in every node of a large grammar cost
// megabytes).
// Not a node: it never steps, analyses or deletes anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grammar/prodtypes.h"

class CProduction;

// The flags of a tree record, which its owner keeps (see `CEBNFNode`): one
// byte, so that the owner's narrow fields fit beside it.
struct SEBNFRecordFlags {
    SEBNFRecordFlags()
        : isSuccessor(false), isLast(false), localOptions(false), lastChildKnown(false)
    {}

    bool isSuccessor : 1;     // the owner follows an earlier sibling in its chain
    bool isLast : 1;          // the owner was last when a chain of children was added
    bool localOptions : 1;    // production heads: the head has local options
    bool lastChildKnown : 1;  // the last child an owner remembers is in this record's chain
};

class CEBNFNode final {
public:
    CEBNFNode();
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
    ENodeKind GetType() const;
    void SetLocalOptions(bool value);
    bool GetLocalOptions() const;
    // Always 0: no record ever had another, so none keeps one (every node
    // of a large grammar embeds a record).
    int32_t GetTreeIndex() const { return 0; }
    void SetIsSuccessor(bool value);
    bool GetIsSuccessor() const;
    bool GetIsLast() const;
    CProduction* GetProduction() const;

    // Follows next-sibling links to the last record of this record's chain,
    // marks it last and answers it.
    CEBNFNode* MarkLast();

    void SetParent(CEBNFNode* parent) { m_pParent = parent; }
    CEBNFNode* GetParent() const { return m_pParent; }
    // Also forgets the last child its owner remembers: the chain may be
    // another now.
    void SetFirstChild(CEBNFNode* child);
    CEBNFNode* GetFirstChild() const { return m_pFirstChild; }
    void SetNextSibling(CEBNFNode* next) { m_pNextSibling = next; }
    CEBNFNode* GetNextSibling() const { return m_pNextSibling; }

    // Appends a chain of records as children of this record: each gets this
    // record as parent, every one after the first the successor flag; the
    // chain's last record is marked last. False for a null chain.
    bool AddChildren(CEBNFNode* chain);
    // The same for an owner that appends many chains: `lastChild` keeps the
    // last child when it ended, so that each chain is appended in time of
    // its own length, not of all children so far. A starting point only:
    // the walk to the end goes on from it, and it is not taken once the
    // first child was set anew or the record left this parent.
    bool AddChildren(CEBNFNode* chain, CEBNFNode*& lastChild);

private:
    // The record's flags, kept by the owner beside its own narrow fields
    // (here they would leave a gap in every node).
    SEBNFRecordFlags& Flags() const;

    CEBNFNode* m_pParent = nullptr;       // record of the parent, borrowed
    CEBNFNode* m_pFirstChild = nullptr;   // record of the first child, borrowed
    CEBNFNode* m_pNextSibling = nullptr;  // record of the next sibling, borrowed
};

// Holds a node's tree record as its only member. A node derives from it, so
// that the record finds its node by casts instead of a pointer of its own (a
// word in every node of a large grammar).
class CEBNFNodeSlot {
protected:
    CEBNFNodeSlot() = default;
    CEBNFNodeSlot(const CEBNFNodeSlot&) = delete;
    CEBNFNodeSlot& operator=(const CEBNFNodeSlot&) = delete;
    ~CEBNFNodeSlot() = default;

    CEBNFNode m_EBNFNode;  // the tree record
};
