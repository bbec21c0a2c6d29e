/*
 * Builds and takes apart the tree links of graph nodes, resets their state, and gives the base
 * answers that node kinds override. Parent, first-child and next-sibling links exist twice, as
 * node pointers and in the tree record, and the methods that change a link write both sides; an
 * alternatives node is the exception in `AddChildLast`. There are three resets: `ResetToDefault`
 * for the analysis words, `Reset` for links and collected results, `ResetForStart` for the scopes
 * of a run. Questions about inclusion and options go to the rule's head. Bodies run as lambdas
 * inside `Traced`, so a `return` there leaves the lambda first.
 */
#include "grammar/production.h"

#include <type_traits>

#include "grammar/nodescanner.h"
#include "grammar/parsestate.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/graphnesting.h"
#include "grammar/production_link.h"
#include "grammar/production_accept.h"
#include "grammar/resetwalk.h"
#include "interpreter/machine.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CProduction> g_productionFactory;

// The last node of the chain from `node` by next-sibling links; an internal
// error when the chain runs into a cycle (a second walker at twice the
// speed meets the first one inside it).
CProduction* LastOfChain(CProduction* node)
{
    // `node` moves one link a round and `fast` two, so inside a cycle the gap between them shrinks
    // until they meet. No node is marked and nothing is allocated. For A, B, C the first round
    // puts `fast` on C and `node` on B; the second finds no link after C and answers C.
    CProduction* fast = node;
    for (;;) {
        for (int step = 0; step < 2; ++step) {
            // The test comes before each single step, not once a round, so chains of even and odd
            // length both end here. `node` trails `fast` and therefore needs no null test of its
            // own.
            if (fast->GetNextSibling() == nullptr) return fast;
            fast = fast->GetNextSibling();
        }
        node = node->GetNextSibling();
        if (node == fast) throw CWhatErrorInternal("Cycle in next nodes");
    }
}
}  // namespace

CProduction::CProduction() : m_nType(ENodeKind::Plain)
{
    Traced("CProduction::CProduction()", trace::kStep, [] {});
}

CProduction::CProduction(ENodeKind type) : m_nType(type)
{
    Traced("CProduction::CProduction(unsigned char xnType)", trace::kStep, [] {});
}

// The node starts without a head and at position 0. Until `SetParentLink` is called, the questions
// it passes on to its head answer false or null.
CProduction::CProduction(const std::string& name, bool isSuccessor, ENodeKind type)
    : CFunctionScript(name, "", "", ""), m_nType(type)
{
    m_RecordFlags.isSuccessor = isSuccessor;
    Traced("CProduction::CProduction(const std::string& xsName, bool, unsigned char)", trace::kStep,
           [] {});
}

// The head is only stored, not told about the node, and no tree link is made. The symbol stays 0,
// meaning unassigned, until `SetSym`.
CProduction::CProduction(int32_t position, CProduction_LINK* head, ENodeKind type)
    : m_nType(type), m_nSourcePosition(position), m_pParentLink(head)
{
    Traced("CProduction::CProduction(int xnPos, CProduction_LINK*, unsigned char)", trace::kStep,
           [] {});
}

CProduction::CProduction(int32_t position, CProduction_LINK* head, const std::string& name,
                         ENodeKind type)
    : CFunctionScript(name, "", "", ""),
      m_nType(type),
      m_nSourcePosition(position),
      m_pParentLink(head)
{
    Traced("CProduction::CProduction(int xnPos, CProduction_LINK*, const std::string&, ...)",
           trace::kStep, [] {});
}

CProduction::CProduction(const std::string& name, const std::string& text, ENodeKind type)
    : CFunctionScript(name, text, "", ""), m_nType(type)
{
    Traced("CProduction::CProduction(const std::string& xsName, const std::string& xsText, ...)",
           trace::kStep, [] {});
}

// The slot is a base of the node but not its first one, so the way back takes two casts: from the
// record to the slot at the same address, then from the slot to the node, where `static_cast`
// corrects the offset. The record must be one that lies inside a node; for a free-standing record
// the result would be meaningless.
CProduction* CProduction::OwnerOf(const CEBNFNode* record)
{
    // The slot holds nothing but the record, so they share their address.
    static_assert(std::is_standard_layout_v<CEBNFNodeSlot>, "the record must begin its slot");
    auto* slot = reinterpret_cast<CEBNFNodeSlot*>(const_cast<CEBNFNode*>(record));
    return static_cast<CProduction*>(slot);
}

CProduction::~CProduction()
{
    // The machine is the one raw pointer the node owns; the sets release themselves as members.
    // Neighbours are not told, so whoever deletes a node must first move the links that lead to
    // it, as `DeleteChildren` does.
    Traced("CProduction::~CProduction", trace::kStep, [&] {
        delete m_pMachine;
        m_pMachine = nullptr;
    });
}

void CProduction::SerRead(CSerReader& reader)
{
    Traced("CProduction::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CProduction::SetName(const std::string& name)
{
    Traced("CProduction::SetName", trace::kAccessor, [&] { CFunctionScript::SetName(name); });
}

std::string CProduction::GetGenName() const
{
    return Traced("CProduction::GetGenName", trace::kAccessor, [&] { return GetName(); });
}

void CProduction::SetGenName(const std::string&)
{
    Traced("CProduction::SetGenName", trace::kAccessor, [] {});
}

// The pointer leads into the text the record holds, so it must not be kept beyond the life of the
// node.
const char* CProduction::GetGenNamePtr() const
{
    // The stored name's characters; `GetName` answers a copy.
    return Traced("CProduction::GetGenNamePtr", trace::kAccessor,
                  [&] { return m_EBNFNode.GetNameText(); });
}

void CProduction::SetActionText(const std::string&)
{
    Traced("CProduction::SetActionText", trace::kAccessor, [] {});
}

bool CProduction::HasCondition() const
{
    return Traced("CProduction::HasCondition", trace::kAccessor, [] { return false; });
}

void CProduction::SetSkipScanner(CNodeSkipScanner*)
{
    Traced("CProduction::SetSkipScanner", trace::kAccessor, [] {});
}

// The lambda names its return type because a bare `nullptr` would make it answer `std::nullptr_t`
// instead of a scanner pointer.
CNodeSkipScanner* CProduction::GetSkipScanner() const
{
    return Traced("CProduction::GetSkipScanner", trace::kAccessor,
                  []() -> CNodeSkipScanner* { return nullptr; });
}

void CProduction::ResetToDefault()
{
    Traced("CProduction::ResetToDefault", trace::kStep, [&] {
        // The node's own words are cleared before the walk starts, and also when the reset walk is
        // the caller; the next call then decides whether there is anything left to walk.
        SetWords(0, 0, 0);
        ResetNestedAndRest();
    });
}

void CProduction::ResetNestedAndRest()
{
    // A node the reset walk is visiting stops here, because that walk reaches the nested and
    // following nodes itself. Without this test each visited node would begin a walk of its own
    // over the same nodes.
    if (ReachedByChainWalk(EChainWalk::kReset)) return;
    // Nothing nested and nothing after: no walk to begin.
    if (m_pNextSibling == nullptr && m_pFirstChild == nullptr && m_nType != ENodeKind::ALT &&
        m_nType != ENodeKind::IF)
        return;
    CResetWalk::Run(this);
}

bool CProduction::GetIsReachable() const
{
    return Traced("CProduction::GetIsReachable", trace::kMethod, [] { return false; });
}

// Unlike `SetGenName` or `SetActionText`, which drop their value silently, this base form throws,
// so a caller must know that the kind at hand keeps the flag.
void CProduction::SetIsReachable(bool)
{
    Traced("CProduction::SetIsReachable", trace::kMethod,
           [] { throw CWhatError("SetIsReachable can not be called for base class"); });
}

bool CProduction::GetGetNext() const
{
    return Traced("CProduction::GetGetNext", trace::kQuery, [] { return false; });
}

void CProduction::Reset(bool resetSymbol)
{
    Traced("CProduction::Reset", trace::kMethod, [&] { ResetNodeFields(resetSymbol); });
}

// Links are dropped, not followed: children and siblings are neither deleted nor reset, so a
// caller that still needs them must hold them elsewhere. Kind, head, names and machine stay. The
// nullability and ready words also stay as they are; `ResetToDefault` is what clears those.
void CProduction::ResetNodeFields(bool resetSymbol)
{
    if (resetSymbol) m_nSym = 0;
    m_EBNFNode.ClearLinks();
    m_pParent = nullptr;
    m_pFirstChild = nullptr;
    m_pNextSibling = nullptr;
    // The machine object is kept for reuse but marked as neither parsed nor checked, which matches
    // `m_bParsed` being cleared below.
    if (m_pMachine) {
        m_pMachine->SetParsed(false);
        m_pMachine->SetChecked(false);
    }
    m_pRtnMachine = nullptr;
    m_nSourcePosition = 0;
    // The symbol fields use -1 for none, since 0 is not their empty value, while `m_nSym` uses 0
    // for unassigned.
    m_nSkipSym = -1;
    m_nFollowSkipSym = -1;
    m_bHasEmptyAlternative = false;
    m_pFollow = nullptr;
    m_bParsed = false;
    m_nBreakSym = -1;
    m_pNextScanner = nullptr;
    m_bNextScannerFlag = false;
    m_bExpectingAny = false;
    m_FirstSet.Reset();
    m_pDbgFirstSet.reset();
    m_FollowSet.Reset();
    m_bInterpretable = false;
    m_bExportable = false;
    m_pScope = nullptr;
    // True is the cautious start value: the chain gets a scope of its own until a type check has
    // shown that its code declares nothing at that level.
    m_bNeedsOwnScope = true;
    m_bAtRuleEnd = false;
}

void CProduction::ResetForStart()
{
    Traced("CProduction::ResetForStart", trace::kMethod, [&] {
        // The borrowed scope pointer is cleared along with the machine's scopes, so that no step
        // of the new run starts with a scope of the last one. The parsed state is left alone, so
        // the code need not be parsed again between runs.
        if (m_pMachine) m_pMachine->PopAllScopes();
        m_pScope = nullptr;
    });
}

itp::CScopeBase* CProduction::PopScope()
{
    return Traced("CProduction::PopScope", trace::kMethod,
                  []() -> itp::CScopeBase* { return nullptr; });
}

// A plain node has one parameter text, so the flag that chooses between the interpreted and the
// exported part has no effect. The same holds for the other parameter and return type queries
// below.
bool CProduction::HasParameterDecl(bool) const
{
    return Traced("CProduction::HasParameterDecl", trace::kQuery, [&] { return HasParams(); });
}

std::string CProduction::GetParameterDecl(bool) const
{
    return Traced("CProduction::GetParameterDecl", trace::kQuery, [&] { return GetParams(); });
}

bool CProduction::HasParameterExpr(bool) const
{
    // A plain node keeps no separate expression text: the parameter text serves.
    return Traced("CProduction::HasParameterExpr", trace::kQuery, [&] { return HasParams(); });
}

std::string CProduction::GetParameterExpr(bool) const
{
    return Traced("CProduction::GetParameterExpr", trace::kQuery, [&] { return GetParams(); });
}

bool CProduction::HasReturntypeDecl(bool) const
{
    return Traced("CProduction::HasReturntypeDecl", trace::kQuery, [&] { return HasReturntype(); });
}

std::string CProduction::GetReturntypeDecl(bool) const
{
    return Traced("CProduction::GetReturntypeDecl", trace::kQuery, [&] { return GetReturntype(); });
}

void CProduction::SetNextScanner(CNodeScanner* scanner)
{
    Traced("CProduction::SetNextScanner", trace::kMethod, [&] {
        // The scanner's answer is taken once, here, and kept; `CreateOwnScanner` reads the stored
        // flag and does not ask again. If the scanner's answer changes later, the node keeps the
        // old one until this is called again. A null scanner stores false.
        m_bNextScannerFlag = scanner != nullptr && scanner->SpareFlag();
        m_pNextScanner = scanner;
    });
}

bool CProduction::IsInclusion() const
{
    return Traced("CProduction::IsInclusion", trace::kAccessor, [] { return false; });
}

// A node without a head answers false instead of failing. A kind that is itself a head has no
// `m_pParentLink` and must override this to give its own answer.
bool CProduction::HasLocalInclusion() const
{
    return Traced("CProduction::HasLocalInclusion", trace::kAccessor,
                  [&] { return m_pParentLink != nullptr && m_pParentLink->HasLocalInclusion(); });
}

bool CProduction::HasLocalOptions() const
{
    return Traced("CProduction::HasLocalOptions", trace::kStep,
                  [&] { return m_pParentLink != nullptr && m_pParentLink->HasLocalOptions(); });
}

CProduction_LINK* CProduction::GetInclusionProd() const
{
    return Traced("CProduction::GetInclusionProd", trace::kMethod, [&]() -> CProduction_LINK* {
        return m_pParentLink ? m_pParentLink->GetInclusionProd() : nullptr;
    });
}

int32_t CProduction::GetTreeIndex() const
{
    return Traced("CProduction::GetTreeIndex", trace::kAccessor,
                  [&] { return m_EBNFNode.GetTreeIndex(); });
}

int32_t CProduction::GetSym() const
{
    return Traced("CProduction::GetSym", trace::kAccessor, [&] { return m_nSym; });
}

void CProduction::SetSym(int32_t symbol)
{
    Traced("CProduction::SetSym", trace::kAccessor, [&] { m_nSym = symbol; });
}

bool CProduction::GetInterpretable() const
{
    return Traced("CProduction::GetInterpretable", trace::kAccessor,
                  [&] { return m_bInterpretable; });
}

bool CProduction::GetParseIgnore() const
{
    return Traced("CProduction::GetParseIgnore", trace::kQuery,
                  [&] { return m_pParentLink != nullptr && m_pParentLink->GetParseIgnore(); });
}

void CProduction::SetScope(itp::CScopeBase* scope)
{
    Traced("CProduction::SetScope", trace::kAccessor, [&] { m_pScope = scope; });
}

itp::CScopeBase* CProduction::GetScope() const
{
    return Traced("CProduction::GetScope", trace::kAccessor, [&] { return m_pScope; });
}

void CProduction::SetLoopCount(uint32_t)
{
    Traced("CProduction::SetLoopCount", trace::kAccessor, [] {});
}

uint32_t CProduction::GetLoopCount() const
{
    return Traced("CProduction::GetLoopCount", trace::kAccessor, [] { return uint32_t{0}; });
}

void CProduction::IncrLoopCount()
{
    Traced("CProduction::IncrLoopCount", trace::kAccessor, [] {});
}

void CProduction::DecrLoopCount()
{
    Traced("CProduction::DecrLoopCount", trace::kAccessor, [] {});
}

bool CProduction::GetIsReady(uint16_t mask) const
{
    // One common bit is enough: with a ready word of 1, the mask `kAllNullable` (7) answers true
    // although the bits 2 and 4 are still clear. A caller that needs several results to be final
    // must ask for each bit separately. `kAll` is excluded before the word is looked at.
    return Traced("CProduction::GetIsReady", trace::kMethod,
                  [&] { return mask != ready::kAll && (m_nReady & mask) != 0; });
}

void CProduction::SetIsReady(uint16_t mask)
{
    Traced("CProduction::SetIsReady", trace::kMethod, [&] { m_nReady |= mask; });
}

void CProduction::ResetIsReady(uint16_t mask)
{
    Traced("CProduction::ResetIsReady", trace::kMethod, [&] {
        // `kAll` is the value 256, so without this branch it would clear that single bit and leave
        // the results standing. Any other mask clears just its own bits: word 7 with mask 2 leaves
        // 5.
        if (mask == ready::kAll)
            m_nReady = 0;
        else
            m_nReady = static_cast<uint16_t>(m_nReady & ~uint32_t{mask});
    });
}

bool CProduction::GetNextIsReady(uint16_t mask) const
{
    return Traced("CProduction::GetNextIsReady", trace::kMethod,
                  [&] { return (m_nNextReady & mask) != 0; });
}

void CProduction::SetNextIsReady(uint16_t mask)
{
    Traced("CProduction::SetNextIsReady", trace::kMethod, [&] { m_nNextReady |= mask; });
}

void CProduction::ResetNextIsReady(uint16_t mask)
{
    Traced("CProduction::ResetNextIsReady", trace::kMethod, [&] {
        if (mask == ready::kAll)
            m_nNextReady = 0;
        else
            m_nNextReady = static_cast<uint16_t>(m_nNextReady & ~uint32_t{mask});
    });
}

// Hands the inclusion of the rule's head to the scanner of this node, then to the nodes below,
// then to the rest of the chain. Children are reached by recursion and siblings by a loop, so
// stack use grows with nesting and not with the length of a rule.
void CProduction::SetInclusionScanner()
{
    Traced("CProduction::SetInclusionScanner", trace::kMethod, [&] {
        if (m_pNextScanner) {
            // Without a head the scanner is given null explicitly, which replaces an inclusion set
            // by an earlier call.
            m_pNextScanner->SetInclusion(m_pParentLink ? m_pParentLink->GetInclusionIncl()
                                                       : nullptr);
        }
        if (m_pFirstChild) {
            CGraphNestingGuard nesting;
            m_pFirstChild->SetInclusionScanner();
        }
        // The nodes visited here come back into this same method, but `ForRestOfChain` has marked
        // them, so each does its own scanner and children and does not walk the chain again.
        ForRestOfChain(EChainWalk::kInclusionScanner,
                       [](CProduction& node) { node.SetInclusionScanner(); });
    });
}

bool CProduction::CanBeUsedInLA() const
{
    return Traced("CProduction::CanBeUsedInLA", trace::kQuery, [] { return true; });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction)

void CProduction::SetNextSibling(CProduction* next)
{
    // Overwrites a link that is already there, and whatever hung behind it is no longer reached
    // from this node. To append behind an existing chain use `SetNextLast`. Since null is refused,
    // this method cannot end a chain.
    Traced("CProduction::SetNextSibling", trace::kStep, [&] {
        if (next == nullptr) throw CWhatErrorInternal("xpNextSibling is null");
        m_pNextSibling = next;
        m_EBNFNode.SetNextSibling(&next->m_EBNFNode);
    });
}

bool CProduction::AddChildLast(CProduction* child)
{
    return Traced("CProduction::AddChildLast", trace::kStep, [&] {
        if (child == nullptr) throw CWhatErrorInternal("child is null");
        // The child learns its parent in both link sets before it is hung in, so that
        // `GetBreadthFirstNext` can climb back from it.
        child->m_pParent = this;
        child->m_EBNFNode.SetParent(&m_EBNFNode);
        if (m_pFirstChild == nullptr) {
            m_pFirstChild = child;
            m_EBNFNode.SetFirstChild(&child->m_EBNFNode);
        } else {
            // In an alternatives node the children are the heads of separate chains, and a child's
            // next sibling means the next node of the same alternative. Linking the new child
            // there would make it a continuation of an earlier alternative, so only the record
            // chain below joins them.
            if (m_nType != ENodeKind::ALT) {
                CProduction* last = m_pFirstChild;
                while (last->m_pNextSibling) last = last->m_pNextSibling;
                last->m_pNextSibling = child;
            }
            CEBNFNode* lastRecord = m_pFirstChild->GetEBNFNode();
            while (lastRecord->GetNextSibling()) lastRecord = lastRecord->GetNextSibling();
            lastRecord->SetNextSibling(&child->m_EBNFNode);
        }
        // The new child becomes the end of the chain in both link sets. A child that arrives with
        // followers loses them here, so a whole chain must be appended with `SetNextLast` instead.
        child->m_pNextSibling = nullptr;
        child->m_EBNFNode.SetNextSibling(nullptr);
        return true;
    });
}

CProduction* CProduction::GetBreadthFirstNext()
{
    return Traced("CProduction::GetBreadthFirstNext", trace::kQuery, [&]() -> CProduction* {
        if (m_pFirstChild) return m_pFirstChild;
        // The climb starts at the node itself, so its own sibling comes before those of its
        // ancestors. For S with children A and C, and B below A, the order is S, A, B, C: B has no
        // sibling, so the climb finds C at A. It depends on parent links being set, and it is not
        // limited to the subtree where a walk began.
        for (CProduction* node = this; node != nullptr; node = node->m_pParent) {
            if (node->m_pNextSibling) return node->m_pNextSibling;
        }
        return nullptr;
    });
}

int32_t CProduction::DeleteChildren()
{
    return Traced("CProduction::DeleteChildren", trace::kMethod, [&] {
        int32_t count = 0;
        // The first child of a call is the head of the called rule, which other calls may share,
        // so deleting it from here would destroy a rule still in use. The descent below stops at
        // calls for the same reason.
        if (m_nType == ENodeKind::NT) return count;  // the called production is not ours
        while (m_pFirstChild != nullptr) {
            // Down to the bottom-left leaf, remembering whose first-child link
            // reached it: parent links need not be set yet.
            CProduction* holder = this;
            CProduction* leaf = m_pFirstChild;
            // A call counts as a leaf: it is deleted itself, while the head below it is left
            // alone.
            while (leaf->m_pFirstChild != nullptr && leaf->m_nType != ENodeKind::NT) {
                holder = leaf;
                leaf = leaf->m_pFirstChild;
            }
            // The sibling is read and the holder's link moved on before the delete, so no link to
            // freed memory is left and the next round starts from a valid tree. With children A
            // and C, and B below A, the rounds delete B, A, C and the answer is 3.
            CProduction* next = leaf->m_pNextSibling;
            holder->m_pFirstChild = next;
            holder->m_EBNFNode.SetFirstChild(next ? &next->m_EBNFNode : nullptr);
            delete leaf;
            ++count;
        }
        return count;
    });
}

bool CProduction::CreateOwnScanner() const
{
    return Traced("CProduction::CreateOwnScanner", trace::kMethod, [&] {
        // A set flag from `SetNextScanner` means no scanner of its own, just as a missing scanner
        // does; otherwise the answer depends on whether the scanner is global.
        if (m_pNextScanner == nullptr || m_bNextScannerFlag) return false;
        return !m_pNextScanner->IsGlobal();
    });
}

bool CProduction::GetNextScannerInfo(CMVStepState& state, std::string& text) const
{
    return Traced("CProduction::GetNextScannerInfo", trace::kMethod, [&] {
        if (m_pNextScanner == nullptr) return false;
        // The plug-in is asked only when the state has one; otherwise the scanner receives a null
        // dynamic scanner.
        const morva::CMV_DynamicScanner<char>* dynamic =
            state.HasPlugin() ? state.GetPlugin()->GetDynamicScanner() : nullptr;
        return m_pNextScanner->GetScannerInfo(text, dynamic, false);
    });
}

void CProduction::SetSourcePosition(int32_t position)
{
    Traced("CProduction::SetSourcePosition", trace::kAccessor,
           [&] { m_nSourcePosition = position; });
}

void CProduction::SetParentLink(CProduction_LINK* head)
{
    Traced("CProduction::SetParentLink", trace::kAccessor, [&] { m_pParentLink = head; });
}

std::string CProduction::GetParentLinkName() const
{
    return Traced("CProduction::GetParentLinkName", trace::kAccessor,
                  [&] { return m_pParentLink ? m_pParentLink->GetName() : std::string(); });
}

void CProduction::SetRtnMachine(CMVMachine* machine)
{
    Traced("CProduction::SetRtnMachine", trace::kAccessor, [&] { m_pRtnMachine = machine; });
}

void CProduction::SetParent(CProduction* parent)
{
    Traced("CProduction::SetParent", trace::kStep, [&] {
        if (parent == nullptr) throw CWhatErrorInternal("parent is null");
        m_pParent = parent;
        m_EBNFNode.SetParent(&parent->m_EBNFNode);
    });
}

// Links one way only: the child's parent is not set and its siblings are kept, so this suits a
// child that already heads a chain. `AddChildLast` sets both directions but cuts the siblings.
void CProduction::SetFirstChild(CProduction* child)
{
    Traced("CProduction::SetFirstChild", trace::kStep, [&] {
        if (child == nullptr) throw CWhatErrorInternal("child is null");
        m_pFirstChild = child;
        m_EBNFNode.SetFirstChild(&child->m_EBNFNode);
    });
}

// The sibling takes precedence, so the follow node matters only at the end of a chain, where it
// says where to go on after the enclosing construct.
CProduction* CProduction::GetNextNode() const
{
    return Traced("CProduction::GetNextNode", trace::kAccessor,
                  [&] { return m_pNextSibling ? m_pNextSibling : m_pFollow; });
}

void CProduction::SetFollow(CProduction* follow)
{
    Traced("CProduction::SetFollow", trace::kAccessor, [&] { m_pFollow = follow; });
}

// For an option holding a repetition holding a terminal the answer is the terminal. If the
// repetition holds a call instead, the answer is the call, not the head below it.
CProduction* CProduction::GetBottomLeftChild() const
{
    return Traced("CProduction::GetBottomLeftChild", trace::kQuery, [&]() -> CProduction* {
        if (m_nType == ENodeKind::NT) return nullptr;
        CProduction* node = m_pFirstChild;
        while (node != nullptr && node->m_pFirstChild != nullptr && node->m_nType != ENodeKind::NT)
            node = node->m_pFirstChild;
        return node;
    });
}

void CProduction::DetachFromTree()
{
    Traced("CProduction::DetachFromTree", trace::kStep, [&] {
        if (m_pParent == nullptr) return;
        // Only a first child is linked from its parent, so the parent's link moves on just in that
        // case. Sibling links are not changed, neither one leading to this node nor its own to the
        // next.
        if (m_pParent->m_pFirstChild == this) {
            m_pParent->m_pFirstChild = m_pNextSibling;
            m_pParent->m_EBNFNode.SetFirstChild(m_pNextSibling ? &m_pNextSibling->m_EBNFNode
                                                               : nullptr);
        }
        m_pParent = nullptr;
        m_EBNFNode.SetParent(nullptr);
    });
}

void CProduction::SetNextLast(CProduction* chain)
{
    Traced("CProduction::SetNextLast", trace::kStep, [&] {
        if (chain == nullptr) return;
        // Each chain must end, and the two must not meet: chains that meet
        // share their last node. The reader appends to every rule's chains,
        // so this walks without a store of the nodes it has seen.
        const CProduction* chainLast = LastOfChain(chain);
        CProduction* last = LastOfChain(this);
        // With A, B as this chain and C, B as the other, both walks end at B, and linking B to C
        // would close the loop C, B, C. Passing a node of this very chain is caught the same way.
        // Both walks finish before the first write, so a refused call leaves the graph as it was.
        if (last == chainLast) throw CWhatErrorInternal("Cycle in next nodes");
        last->m_pNextSibling = chain;
        last->m_EBNFNode.SetNextSibling(&chain->m_EBNFNode);
    });
}

void CProduction::SetIsSuccessor(bool value)
{
    Traced("CProduction::SetIsSuccessor", trace::kAccessor,
           [&] { m_EBNFNode.SetIsSuccessor(value); });
}

void CProduction::SetInterpretable(bool value)
{
    Traced("CProduction::SetInterpretable", trace::kAccessor, [&] { m_bInterpretable = value; });
}

void CProduction::SetExportable(bool value)
{
    Traced("CProduction::SetExportable", trace::kAccessor, [&] { m_bExportable = value; });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the words in the order of the ready bits
void CProduction::SetWords(uint32_t nullableWord, uint16_t readyWord, uint16_t nextReadyWord)
{
    m_nNullable = nullableWord;
    m_nReady = readyWord;
    m_nNextReady = nextReadyWord;
}
