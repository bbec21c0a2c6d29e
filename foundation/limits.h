// The engine's named limits: every bound that input can reach, in one place.
//
// Each constant says why it has its value. A check compares against one of
// these names, never against a bare number, and the error it raises names the
// value ("... (limit is N)"), so a user can tell which bound a file or a text
// ran into. Depth limits are enforced through foundation/stackguard.h, which
// also stops a recursion when the thread's stack runs low before the count
// is reached.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limits {

// Stack that must still be free when a recursion driven by input enters one
// more level: it holds the frames run until the next check (one level of the
// deepest-framed recursion, several times larger under a sanitizer) plus
// throwing and logging the limit error, and leaves most of a small host
// thread's stack (256 KiB) to the recursion itself.
inline constexpr std::size_t kStackReserve = std::size_t{64} * 1024;

// Objects nested in objects in a project file: a project file nests three
// levels (options, section, option), so 100 is far beyond any real file and
// small enough that a corrupt file is refused quickly.
inline constexpr int kMaxObjectNesting = 100;
// Bytes of one text in a project file: element texts are source code of a
// few pages, so a larger length means a corrupt file, not a big project.
inline constexpr uint32_t kMaxStringLength = 100000;

// Rules entered and not yet left in one parse: grammars nest expressions and
// blocks far less deeply; the rule records are small, so the count is
// generous and the stack check guards small threads.
inline constexpr std::size_t kMaxRuleDepth = 4096;

// Structures nested in structures of one production graph (loop bodies,
// alternatives, branches), entered by the walks over a graph: a rule text
// nested this deeply is unreadable long before, and each level costs only a
// few frames.
inline constexpr int kMaxGraphNesting = 1000;

// Nesting of parentheses, prefix operators, blocks and chained assignments
// in one script text: hand-written code stays far below 200.
inline constexpr int kMaxSyntaxDepth = 200;
// Height of a script expression tree (long operator chains grow it without
// nesting): the checker and the evaluator recurse once per level.
inline constexpr int kMaxTreeHeight = 1000;
// Script functions calling script functions: deep enough for recursive
// helpers over short lists, shallow enough to stop runaway recursion early.
inline constexpr int kMaxCallDepth = 200;

// Blanks one indentation step adds (`PushIndent`, `IncrIndent`): output is
// indented by a few characters per block, so a wider step is a script fault,
// and a step cannot blow a line up by more than this.
inline constexpr int32_t kMaxIndentStep = 4096;
// Blanks of the whole indentation, all steps together: sixteen maximal steps,
// far deeper than readable output nests, and small enough that the blanks
// written before every line stay cheap.
inline constexpr int32_t kMaxIndentWidth = 65536;

// Widest field and largest precision of a format specification: far beyond any message or
// report layout, and small enough that a hostile format text cannot make one call allocate much.
inline constexpr uint32_t kMaxFormatWidth = 4096;

// Bytes of one script value (a text, later a container): far above any real
// text an action builds, yet a loop that doubles a value stops after 28 passes
// instead of taking the machine's memory.
inline constexpr std::size_t kMaxScriptValueBytes = std::size_t{256} * 1024 * 1024;

// Bytes of one token's computed regular expression: macros are expanded in
// place, so a few doubling definitions would otherwise grow a text past any
// memory; real expressions stay far below a few kilobytes.
inline constexpr std::size_t kMaxRegexTextLength = std::size_t{1024} * 1024;
// Tokens used as macros inside one another's expansion at once: real
// definitions nest a handful deep, and each level is one recursion.
inline constexpr std::size_t kMaxMacroDepth = 1000;

// Nodes entered and not yet left by one walk of the grammar analysis: the
// next-set walk goes one level deeper per node of a sequence, and the skip-set
// and look-ahead walks one level per call or look-ahead production. A rule of
// this many nodes is far beyond hand-written grammars. The walk's levels go
// on on stack segments of the heap where the thread's stack runs low
// (foundation/stackguard.h), so only this count bounds them.
inline constexpr int kMaxAnalysisWalkDepth = 200000;

// Sweeps of the next-set fixpoint per node and token of the sub-grammar, plus
// a margin: a sweep that changes something sets at least one node's next set
// ready or adds a token, so a grammar that settles does so far below this.
inline constexpr std::size_t kNextSetSweepMargin = 16;

}  // namespace limits

namespace limits {

// Groups, IF and WHILE bodies and condition parentheses nested in one rule
// text: each level of a group can add two structures to the graph (an
// alternatives node inside a loop), so half the graph's bound keeps every
// parsed graph walkable; each level enters at most four parser rules, which
// stays far below kMaxRuleDepth.
inline constexpr int kMaxRuleTextNesting = kMaxGraphNesting / 2;

// Passes a counted repetition of a rule may ask for ("{n}", "{n,m}"): the
// graph keeps the counts in 32 bits with the all-ones value meaning "open",
// and the notation's numbers are signed; a larger number is refused instead
// of being cut to a different count.
inline constexpr uint32_t kMaxRepetitionCount = 0x7FFFFFFF;

}  // namespace limits
