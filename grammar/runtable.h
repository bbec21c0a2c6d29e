// `CRunTable`: a compiled project's productions as flat tables of run steps,
// made once at the end of a compilation and held beside the graph.
//
// Each production becomes one table: a step per node of its body, the
// chains of a structure's body following the chain that holds it. A step
// holds everything the run reads to do it: its kind, the step that comes
// after it, the steps its body, branches or alternatives begin with, the
// tokens that decide it (its token sets, kept once each in the table, and an
// alternatives node's decision row by token number), its token, break and
// skip symbols, the scanners that read on after it, its compiled code, the
// production it calls, its counts. `Listing` writes exactly these for people
// to read; the run (grammar/tablerun.cpp) interprets them, finding a chain's
// first step by its node (`PlaceOf`), and reads a step's node only to name
// the step.
// Ownership: the table owns its steps, sets and texts; the nodes, scanners
// and machines a step names are the compile store's and live as long as the
// compilation that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bset.h"
#include "grammar/prodtypes.h"

class CMVMachine;
class CNodeScanner;
class CProduction;
class CProduction_LINK;
class CTokenFunction;
namespace morva {
template <class C>
class CMV_SkipScanner;
}
using CNodeSkipScanner = morva::CMV_SkipScanner<char>;

class CRunTable {
public:
    // No step, production or scanner.
    static constexpr int32_t kNone = -1;

    // What few steps have, apart from the steps: an alternatives step's
    // decisions (one step in many decides), a token's member function, a
    // counted repetition's bounds and an IF's ELSE chain. Every step would
    // carry them otherwise.
    struct SDetails {
        std::vector<std::pair<int32_t, int32_t>> decisions;  // token, first step
        std::vector<int32_t> row;            // the same by token number, `kNone` where none decides
        CTokenFunction* function = nullptr;  // borrowed; the token's member function
        uint32_t minCount = 0;               // a counted repetition's bounds
        uint32_t maxCount = 0;
        int32_t elseBody = kNone;  // an IF's ELSE chain
    };

    // The fields are in an order that leaves no gaps between them, the
    // flags one bit each: a large grammar has hundreds of thousands of steps.
    struct SStep {
        SStep()
            : inclusion(false),
              atRuleEnd(false),
              nullable(false),
              emptyAlternative(false),
              ownScope(false),
              genError(false),
              exit(false),
              exitOk(false),
              bindsNothing(false),
              runsAction(false)
        {}

        ENodeKind kind = ENodeKind::Plain;
        // A BREAK's or EXIT's symbol the step's token test lets through:
        // one of the three small numbers that stand for them, or `kNone`.
        int8_t breakSym = kNone;
        bool inclusion : 1;         // a call that runs an inclusion
        bool atRuleEnd : 1;         // the rule may end right after the step
        bool nullable : 1;          // the step may consume nothing
        bool emptyAlternative : 1;  // consumes the EPS token
        bool ownScope : 1;          // a chain begun by the step runs in a block scope of its own
        bool genError : 1;          // alternatives: an unknown token is an error
        bool exit : 1;              // an EXIT, not a BREAK
        bool exitOk : 1;            // the EXIT ends the parse as a success
        bool bindsNothing : 1;      // a call that binds no argument of a callee declaring nothing
        bool runsAction : 1;        // a terminal with an action of its own
        int32_t next = kNone;       // the step after this one in its chain
        // `next` for a run without actions: past the actions that such a run
        // passes over (one that ends its chain or consumes an EPS stays).
        // `kNone` on a token step where only actions follow it: its chain
        // ends with it then.
        int32_t quietNext = kNone;
        int32_t body = kNone;        // a structure's body, an IF chain
        int32_t production = kNone;  // a call's production, by its place in the table
        // The tokens that may begin the step: the FIRST set and the second
        // FIRST set (those a pass may also begin with where the body reports
        // them), by their number among the table's sets; `kNone` for none.
        int32_t firstSet = kNone;
        int32_t secondSet = kNone;
        int32_t symbol = kNone;  // a terminal's token, a BREAK's or EXIT's symbol
        int32_t skipSym = kNone;
        int32_t scanner = kNone;  // reads the token after the step
        // The decisions of an alternatives step, the bounds of a counted
        // repetition, a token's member function, an IF's ELSE chain; null on
        // every other step.
        std::unique_ptr<const SDetails> details;
        CNodeScanner* nextScanner = nullptr;      // borrowed; that scanner
        CNodeSkipScanner* skipScanner = nullptr;  // borrowed; reads the skipped text after it
        // The compiled code: an action's, a terminal's action, a condition, a
        // call's arguments; the token's member function; the action waiting
        // for the step's value. The code's text, for people, is the node's
        // (`Listing` reads it there): a copy in every step would cost more
        // than the step's own fields.
        CMVMachine* machine = nullptr;        // borrowed
        CMVMachine* returnMachine = nullptr;  // borrowed
        const CProduction* node = nullptr;    // borrowed; names the step in messages and events

        CTokenFunction* Function() const { return details ? details->function : nullptr; }
        uint32_t MinCount() const { return details ? details->minCount : 0; }
        uint32_t MaxCount() const { return details ? details->maxCount : 0; }
        int32_t ElseBody() const { return details ? details->elseBody : kNone; }
    };

    struct SProduction {
        std::string name;
        const CProduction_LINK* head = nullptr;  // borrowed
        bool startRule = false;                  // the start of a parse
        // The step a run without actions begins the body with: past the
        // actions it passes over.
        int32_t quietStart = 0;
        std::vector<SStep> steps;  // step 0 begins the body
    };

    // The name a listing gives a token number.
    using TokenNames = std::map<int32_t, std::string>;
    // The number of a registered scanner, `kNone` for one the compilation
    // did not register.
    using ScannerNumber = std::function<int32_t(const CNodeScanner*)>;

    // Tables for `heads` (in that order), calls into productions outside
    // them named but not followed.
    static CRunTable Build(const std::vector<CProduction_LINK*>& heads, TokenNames tokenNames,
                           const ScannerNumber& scannerNumber);
    // One table of the chain that begins at `first`, as a production
    // without head: what a run makes for a chain outside every production's
    // table. Every call in it names a production outside the table.
    static CRunTable BuildChain(CProduction& first);

    // Where a node stands: its production's place in the table and its step,
    // `kNone` as the step of a production's head.
    struct SPlace {
        int32_t production = kNone;
        int32_t step = kNone;
    };

    const std::vector<SProduction>& Productions() const { return m_productions; }
    // Whether an action step has code: not where the project was compiled
    // without actions, whose runs then pass over the actions as a run that
    // executes none does.
    bool ActionCode() const { return m_actionCode; }
    // A token set by its number (`SStep::firstSet`, `secondSet`).
    const CBSet& Set(int32_t set) const { return m_sets[static_cast<size_t>(set)]; }
    // Whether `token` is in set number `set`: a bit of the set's row, so
    // that a run tests a step's set inline (a negative token is in none).
    // A set spread over more token numbers than a row holds is asked itself.
    [[gnu::always_inline]] bool Contains(int32_t set, int32_t token) const
    {
        const SSetRow& row = m_setRows[static_cast<size_t>(set)];
        if (row.wide) return m_sets[static_cast<size_t>(set)].Contains(token);
        const auto bit = static_cast<uint32_t>(token);
        // Below the row's first word the difference wraps to a large number.
        const uint32_t word = bit / 64 - row.firstWord;
        if (word >= row.words) return false;
        return ((m_setBits[row.offset + word] >> (bit % 64)) & 1U) != 0;
    }
    // The place of `node`; null for a node no table holds (a node of a
    // production outside the tables, or of a body made outside the chains).
    const SPlace* PlaceOf(const CProduction* node) const;
    // The production of that name, or null.
    const SProduction* Find(const std::string& name) const;

    // What a listing adds at the end of a step's line (may be empty).
    using StepNote = std::function<std::string(const SProduction&, const SStep&)>;

    // Every production's table, one line per step, each line followed by
    // `note`'s text for it when `note` is given.
    std::string Listing(const StepNote& note = nullptr) const;

private:
    // Sorts the index of places by node, keeping each node's first place.
    void SortPlaces();
    std::string TokenName(int32_t token) const;
    std::string TokenList(const std::vector<int32_t>& tokens) const;
    std::string SetText(int32_t set) const;
    // Makes the sets' rows of bits once the sets are all known.
    void MakeSetRows();

    std::vector<SProduction> m_productions;
    std::vector<CBSet> m_sets;  // every step's token sets, each distinct set once
    // The same sets as rows of bits: each row spans the words from the set's
    // smallest to its largest token, at most `kSetRowWords` of them.
    static constexpr uint32_t kSetRowWords = 32;
    struct SSetRow {
        uint32_t offset = 0;     // the row's first word in `m_setBits`
        uint32_t firstWord = 0;  // the token number of its first bit, over 64
        uint32_t words = 0;      // 0: an empty set
        bool wide = false;       // no row: the set spans more than a row holds
    };
    std::vector<SSetRow> m_setRows;
    std::vector<uint64_t> m_setBits;
    TokenNames m_tokenNames;
    // Every node's place, sorted by the node's address: a run asks it once
    // per chain it begins and per production it enters first, and a hash
    // index of a large grammar's nodes cost three times the memory.
    std::vector<std::pair<const CProduction*, SPlace>> m_places;
    bool m_actionCode = false;
};
