// The nodes' nullability, rule FIRST and united FOLLOW answers, checked over
// a catalogue of small grammars against the textbook fixpoints computed here
// from the same grammars written as plain expressions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/analysis_driver.h"
#include "tests/support/bset_dump.h"
#include "tests/support/graph_builder.h"

namespace {
// A grammar expression: what the rule parser would read from a rule text.
struct SExpr {
    // value is read only for kTok, kCall and kCount. kOpt, kStar, kPlus and kCount keep their body
    // in items[0]; kIf keeps one branch, or two when there is an ELSE.
    enum EKind { kTok, kCall, kSeq, kAlt, kOpt, kStar, kPlus, kAct, kCount, kIf } kind;
    int32_t value = 0;  // token number, rule index or least count
    std::vector<SExpr> items;
};

SExpr Tok(int32_t token) { return {SExpr::kTok, token, {}}; }
// The rule index goes unchecked into vectors sized by the number of rules, so it must be below
// that number.
SExpr Call(int32_t rule) { return {SExpr::kCall, rule, {}}; }
SExpr Act() { return {SExpr::kAct, 0, {}}; }
SExpr Seq(std::vector<SExpr> items) { return {SExpr::kSeq, 0, std::move(items)}; }
SExpr Alt(std::vector<SExpr> items) { return {SExpr::kAlt, 0, std::move(items)}; }
SExpr Opt(SExpr body) { return {SExpr::kOpt, 0, {std::move(body)}}; }
SExpr Star(SExpr body) { return {SExpr::kStar, 0, {std::move(body)}}; }
SExpr Plus(SExpr body) { return {SExpr::kPlus, 0, {std::move(body)}}; }
// body {least, ...}: at least `least` times, no upper bound.
SExpr Count(int32_t least, SExpr body) { return {SExpr::kCount, least, {std::move(body)}}; }
// IF (condition) branch [ELSE other] END: either branch; without ELSE passed over.
SExpr If(std::vector<SExpr> branches) { return {SExpr::kIf, 0, std::move(branches)}; }

struct SGrammar {
    const char* name;
    std::vector<SExpr> rules;  // rule i is called as Call(i)
};

// ---- the textbook side ----
class CTextbook {
public:
    // Nullability and FIRST are solved together, then FOLLOW, because AddFollow needs both in
    // final form.
    explicit CTextbook(const std::vector<SExpr>& rules)
        : m_rules(rules),
          m_nullable(rules.size(), false),
          m_first(rules.size()),
          m_follow(rules.size())
    {
        // Starts from "not nullable" and empty sets and repeats until a pass changes nothing. In
        // "nullable chains" the first pass leaves rule 0 not nullable with an empty FIRST, since
        // rules 1 and 2 are still unsolved. The second makes it nullable with {12, 13}, which also
        // lets rule 3 reach {12, 13, 14}; the third finds no change and ends the loop.
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t r = 0; r < rules.size(); ++r) {
                const bool n = Nullable(rules[r]);
                CBSet f = First(rules[r]);
                if (n != m_nullable[r] || f != m_first[r]) changed = true;
                // Results are stored at once, so later rules in the same pass already see them.
                // The comparison has to come before this, or no change would ever be noticed.
                m_nullable[r] = n;
                m_first[r] = f;
            }
        }
        // No end marker is seeded, so a rule that no rule calls, such as rule 3 of "nullable
        // chains", ends with an empty FOLLOW.
        for (bool changed = true; changed;) {
            const std::vector<CBSet> before = m_follow;
            // Each body starts with nothing known after it and its end reachable, so a call in
            // last place inherits the FOLLOW of the rule that holds it.
            for (size_t r = 0; r < rules.size(); ++r)
                AddFollow(rules[r], CBSet(), true, static_cast<int32_t>(r));
            changed = before != m_follow;
        }
    }

    bool Nullable(const SExpr& e) const
    {
        switch (e.kind) {
        case SExpr::kTok:
            return false;
        case SExpr::kCall:
            // While the constructor is still iterating this is the current approximation, not the
            // final answer.
            return m_nullable[e.value];
        case SExpr::kSeq:
            for (const SExpr& item : e.items)
                if (!Nullable(item)) return false;
            // Reached when no item blocks, so an empty sequence counts as nullable too.
            return true;
        case SExpr::kAlt:
            for (const SExpr& item : e.items)
                if (Nullable(item)) return true;
            return false;
        case SExpr::kPlus:
            return Nullable(e.items[0]);
        case SExpr::kCount:
            // With a least count of 0 the loop can be skipped. Otherwise the body must run, and
            // the loop is empty only if the body can be.
            return e.value == 0 || Nullable(e.items[0]);
        case SExpr::kIf:
            // A single branch means no ELSE, so the whole construct can be passed over whatever
            // the branch holds.
            return e.items.size() == 1 || Nullable(e.items[0]) || Nullable(e.items[1]);
        default:
            return true;  // option, star, action
        }
    }

    CBSet First(const SExpr& e) const
    {
        CBSet set;
        switch (e.kind) {
        case SExpr::kTok:
            set.Add(e.value);
            break;
        case SExpr::kCall:
            set = m_first[e.value];
            break;
        case SExpr::kSeq:
            for (const SExpr& item : e.items) {
                set.Unite(First(item));
                // An item that cannot be empty hides all that come after it; its own FIRST has
                // already been added.
                if (!Nullable(item)) break;
            }
            break;
        case SExpr::kAlt:
        case SExpr::kIf:
            for (const SExpr& item : e.items) set.Unite(First(item));
            break;
        case SExpr::kCount:
        case SExpr::kOpt:
        case SExpr::kStar:
        case SExpr::kPlus:
            // Skipping or repeating the body adds no new starting token. That the construct may be
            // empty is reported by Nullable alone, and no empty marker enters the set.
            set = First(e.items[0]);
            break;
        case SExpr::kAct:
            break;
        }
        return set;
    }

    bool RuleNullable(size_t r) const { return m_nullable[r]; }
    const CBSet& RuleFirst(size_t r) const { return m_first[r]; }
    const CBSet& RuleFollow(size_t r) const { return m_follow[r]; }

private:
    // `after`: what can follow `e` inside its rule; `toEnd`: whether the rest
    // of the rule after `e` can be empty.
    void AddFollow(const SExpr& e, const CBSet& after, bool toEnd, int32_t rule)
    {
        switch (e.kind) {
        case SExpr::kCall:
            m_follow[e.value].Unite(after);
            // When the call can be the last thing in its rule, whatever follows the rule follows
            // the call. The set read here may still be growing, which is why the constructor
            // repeats the pass.
            if (toEnd) m_follow[e.value].Unite(m_follow[rule]);
            break;
        case SExpr::kSeq: {
            CBSet rest = after;
            bool restToEnd = toEnd;
            // Walks from right to left so that rest always holds what can follow the current item.
            // For rule 0 of "expressions", R1 (10 R1)*, the star comes first and gives the inner
            // call {10} from the loop's repetition. The star can be empty, so rest becomes {10}
            // with the end still reachable, and the leading call gets {10} plus FOLLOW of rule 0.
            for (auto it = e.items.rbegin(); it != e.items.rend(); ++it) {
                AddFollow(*it, rest, restToEnd, rule);
                if (!Nullable(*it)) {
                    // Nothing behind a non-empty item can be seen from its left, neither the later
                    // tokens nor the end of the rule.
                    rest = CBSet();
                    restToEnd = false;
                }
                rest.Unite(First(*it));
            }
            break;
        }
        case SExpr::kAlt:
        case SExpr::kIf:
            for (const SExpr& item : e.items) AddFollow(item, after, toEnd, rule);
            break;
        case SExpr::kOpt:
            AddFollow(e.items[0], after, toEnd, rule);
            break;
        case SExpr::kStar:
        case SExpr::kPlus:
        case SExpr::kCount:
            // The body can be followed by another round of itself, so its own FIRST joins what
            // follows the loop. An option lacks this because its body runs at most once.
            AddFollow(e.items[0], First(e.items[0]) + after, toEnd, rule);
            break;
        default:
            // Tokens and actions contain no calls, so they contribute nothing.
            break;
        }
    }

    const std::vector<SExpr>& m_rules;
    std::vector<bool> m_nullable;
    std::vector<CBSet> m_first;
    std::vector<CBSet> m_follow;
};

// ---- the graph side ----
class CGraphOf {
public:
    explicit CGraphOf(const std::vector<SExpr>& rules)
    {
        // All heads are made before any body, because a body may call a rule with a higher index
        // or its own rule.
        for (size_t r = 0; r < rules.size(); ++r) {
            CProduction_LINK* head = m_b.Head("R" + std::to_string(r));
            // Rule symbols start at 50 to stay apart from the catalogue's token numbers, which run
            // from 10 to 16.
            head->SetSym(static_cast<int32_t>(50 + r));
            m_heads.push_back(head);
        }
        for (size_t r = 0; r < rules.size(); ++r)
            m_heads[r]->SetFirstChild(Chain(rules[r], m_heads[r]));
    }

    std::vector<CProduction_LINK*>& Heads() { return m_heads; }
    // Every node made, with its expression and the rest of its chain.
    struct SMade {
        CProduction* node;
        // Points into the rules given to the constructor, so those must outlive this object.
        const SExpr* expr;
        std::vector<const SExpr*> rest;  // the node's expression and its followers
    };
    const std::vector<SMade>& Made() const { return m_made; }

private:
    // Turns an expression into a chain of sibling nodes and returns the first. The expression must
    // flatten to at least one item, since nodes[0] is taken unconditionally.
    CProduction* Chain(const SExpr& e, CProduction_LINK* head)
    {
        std::vector<const SExpr*> items;
        Flatten(e, items);
        std::vector<CProduction*> nodes;
        std::vector<size_t> indexes;
        for (const SExpr* item : items) {
            nodes.push_back(Node(*item, head));
            // Node pushes its own record after those of its children, so right after the call the
            // last record is this item's. An index is kept because later pushes can reallocate
            // m_made.
            indexes.push_back(m_made.size() - 1);
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            // The rest runs from the item itself to the end of this chain only; what follows an
            // enclosing loop or option is not included.
            m_made[indexes[i]].rest.assign(items.begin() + static_cast<long>(i), items.end());
            if (i > 0) nodes[0]->SetNextLast(nodes[i]);
        }
        return nodes[0];
    }

    // Nested sequences dissolve into one list, so Seq({Seq({a, b}), c}) yields a, b, c and no node
    // stands for a sequence.
    static void Flatten(const SExpr& e, std::vector<const SExpr*>& items)
    {
        if (e.kind != SExpr::kSeq) {
            items.push_back(&e);
            return;
        }
        for (const SExpr& item : e.items) Flatten(item, items);
    }

    // The node of a non-sequence expression; its record is pushed last.
    CProduction* Node(const SExpr& e, CProduction_LINK* head)
    {
        // Taken before the children are built, so an enclosing node has a lower position than the
        // nodes inside it, and no two nodes share one.
        const int32_t pos = ++m_position;
        CProduction* node = nullptr;
        switch (e.kind) {
        case SExpr::kTok:
            node = m_b.Terminal("t" + std::to_string(e.value), e.value, pos, head);
            break;
        case SExpr::kCall:
            // The builder's Call takes no head, unlike the other node makers here, so the parent
            // link is set separately.
            node = m_b.Call(m_heads[e.value], pos);
            node->SetParentLink(head);
            break;
        case SExpr::kAct:
            node = m_b.Make<CProduction_SEM>(pos, head, "x");
            break;
        case SExpr::kAlt: {
            auto* alt = m_b.Make<CProduction_ALT>(pos, head);
            std::vector<CProduction*> chains;
            for (const SExpr& item : e.items) chains.push_back(Chain(item, head));
            for (CProduction* chain : chains) alt->AddAlt(chain);
            node = alt;
            break;
        }
        case SExpr::kOpt:
            node = m_b.Make<CProduction_OPT>(Chain(e.items[0], head), pos, head);
            break;
        case SExpr::kStar:
            node = m_b.Make<CProduction_OREP>(Chain(e.items[0], head), pos, head, ENodeKind::OREP);
            break;
        case SExpr::kPlus:
            node = m_b.Make<CProduction_REP>(Chain(e.items[0], head), pos, head, ENodeKind::REP);
            break;
        case SExpr::kCount:
            node = m_b.Make<CProduction_COUNT>(Chain(e.items[0], head), pos, head,
                                               static_cast<uint32_t>(e.value),
                                               CProduction_COUNT::kNoMaximum, ENodeKind::COUNT);
            break;
        case SExpr::kIf: {
            auto* branch = m_b.Make<CProduction_IF>(pos, head, "c");
            branch->SetIfBranch(Chain(e.items[0], head));
            // Without a second item no else branch is set, matching the one-branch case in
            // CTextbook::Nullable.
            if (e.items.size() > 1) branch->SetElseBranch(Chain(e.items[1], head));
            node = branch;
            break;
        }
        // Not reached: Chain is the only caller and passes flattened items.
        case SExpr::kSeq:
            break;
        }
        // Pushed after the recursive Chain calls, which Chain relies on to find this record. The
        // rest stays empty until Chain fills it in.
        m_made.push_back({node, &e, {}});
        return node;
    }

    CGraphBuilder m_b;
    std::vector<CProduction_LINK*> m_heads;
    std::vector<SMade> m_made;
    int32_t m_position = 0;
};

// Tokens from 10 on; rule i is R<i>.
const SGrammar kGrammars[] = {
    {"expressions",  // E ::= T ("+" T)*; T ::= F ("*" F)*; F ::= "(" E ")" | id | "-" F
     {Seq({Call(1), Star(Seq({Tok(10), Call(1)}))}), Seq({Call(2), Star(Seq({Tok(11), Call(2)}))}),
      Alt({Seq({Tok(12), Call(0), Tok(13)}), Tok(14), Seq({Tok(15), Call(2)})})}},
    {"nullable chains",  // A ::= B C d?; B ::= {act} c?; C ::= B B; D ::= A x | C
     {Seq({Call(1), Call(2), Opt(Tok(13))}), Seq({Act(), Opt(Tok(12))}), Seq({Call(1), Call(1)}),
      Alt({Seq({Call(0), Tok(14)}), Call(2)})}},
    {"options in loops",  // S ::= (a? b*)+ c; T ::= (S? d)* S; U ::= (e | f?)+ T?
     {Seq({Plus(Seq({Opt(Tok(10)), Star(Tok(11))})), Tok(12)}),
      Seq({Star(Seq({Opt(Call(0)), Tok(13)})), Call(0)}),
      Seq({Plus(Alt({Tok(14), Opt(Tok(15))})), Opt(Call(1))})}},
    {"mutual recursion",  // A ::= "(" B ")" | y; B ::= A z | w C; C ::= (A | {act}) v?
     {Alt({Seq({Tok(15), Call(1), Tok(16)}), Tok(11)}),
      Alt({Seq({Call(0), Tok(12)}), Seq({Tok(13), Call(2)})}),
      Seq({Alt({Call(0), Act()}), Opt(Tok(14))})}},
    {"right recursion with an empty alternative",  // L ::= a L | {act}; M ::= L b L; N ::= M* L
     {Alt({Seq({Tok(10), Call(0)}), Act()}), Seq({Call(0), Tok(11), Call(0)}),
      Seq({Star(Call(1)), Call(0)})}},
    {"counted loops and IF branches",
     // V ::= a{0,} IF(c) b END; W ::= (V c){2,} IF(c) V ELSE d END; X ::= IF(c) W? ELSE {act} END e
     {Seq({Count(0, Tok(10)), If({Tok(11)})}),
      Seq({Count(2, Seq({Call(0), Tok(12)})), If({Call(0), Tok(13)})}),
      Seq({If({Opt(Call(1)), Act()}), Tok(14)})}},
    {"loops ending rules",  // P ::= (a Q)+; Q ::= b (c P)*; R ::= P d Q
     {Plus(Seq({Tok(10), Call(1)})), Seq({Tok(11), Star(Seq({Tok(12), Call(0)}))}),
      Seq({Call(0), Tok(13), Call(1)})}},
};

// Runs once for each grammar in kGrammars.
class TextbookTest : public ::testing::TestWithParam<SGrammar> {};

TEST_P(TextbookTest, NullabilityFirstAndFollowMatchTheTextbookFixpoints)
{
    const SGrammar& grammar = GetParam();
    // Both the textbook and the graph refer into grammar.rules rather than copying them.
    CTextbook book(grammar.rules);
    CGraphOf graph(grammar.rules);
    CAnalysisDriver driver(graph.Heads());
    // Must come before the checks below, which read the analysis results from the nodes.
    driver.Run();

    for (size_t r = 0; r < grammar.rules.size(); ++r) {
        CProduction_LINK* head = graph.Heads()[r];
        SCOPED_TRACE(head->GetName());
        EXPECT_EQ(head->IsNullableNode(), book.RuleNullable(r));
        EXPECT_EQ(head->IsNullableGraph(), book.RuleNullable(r));
        // Works on a copy, so removing the empty token leaves the node's own set intact. The
        // textbook sets never contain that token, as they record emptiness separately.
        CBSet first = *head->GetFirstSet();
        first.Remove(morva::kTokenEps);
        EXPECT_EQ(DumpBSet(first), DumpBSet(book.RuleFirst(r)));
        // The analysis holds its FOLLOW answer in two sets; only their union is comparable with
        // the textbook set.
        const CBSet follow = head->GetFollowSet() + head->GetUnitedFollowSet();
        EXPECT_EQ(DumpBSet(follow), DumpBSet(book.RuleFollow(r)));
    }
    for (const auto& made : graph.Made()) {
        SCOPED_TRACE(made.node->GetName() + " in " + made.node->GetParentLinkName());
        // Comparing the masked value with the whole mask demands all of its bits, not just some of
        // them.
        EXPECT_EQ(made.node->GetAnalysisWords().ready & ready::kAllNullable,
                  uint32_t{ready::kAllNullable})
            << "every nullability answer final";
        EXPECT_EQ(made.node->IsNullableNode(), book.Nullable(*made.expr));
        bool restNullable = true;
        // IsNullableNode concerns the node alone, IsNullableGraph the node and the rest of its
        // chain. In (a? b*)+ c the loop node is nullable but its graph is not, because c follows.
        // Inside the loop the graph of a? is nullable, as its chain ends with b*.
        for (const SExpr* e : made.rest) restNullable = restNullable && book.Nullable(*e);
        EXPECT_EQ(made.node->IsNullableGraph(), restNullable);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TextbookTest, ::testing::ValuesIn(kGrammars),
                         [](const ::testing::TestParamInfo<SGrammar>& info) {
                             // GoogleTest does not accept spaces in parameter names, so "mutual
                             // recursion" becomes "mutual_recursion". Names must remain distinct
                             // after this replacement.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
}  // namespace
