// The compact one-line form of a parsed script text, for the tests of the
// parser: "(+ 1 (* 2 3))" shows the tree's shape where an evaluation would
// hide a wrong one that happens to compute the right value.
//
// Form: an operator or construct and its parts in parentheses, prefix order:
// `(+ a b)`, `(- a)` (unary), `(++ x)` / `(post++ x)`, `(= x v)`, `(+= x v)`,
// `(? c a b)`, `(out a b endl)`, `(call f a b)`, `(. object method a b)`,
// `([] s i)`, `(decl [const ]type name [init])`, `(decls d d)` (one
// declaration of several names), `{s s}` (a block), `(if c s [s])`,
// `(while c s)`, `(do s c)`, `(for init c step s)` (`_` for a missing part),
// `(return [v])`, `break`, `continue`, `;` (the empty statement),
// `(pending= x)` (the assignment that waits for the next node), and
// `(param [const ]type[&] name [default])`. Literals: `7`, `7u`, `2.5`,
// `2.0`, `2.5f`, `true`, `'a'`, `"text"` (C escapes for control bytes).
// A code text is its statements separated by blanks.
// Not a user feature: the engine never calls it; tests reach it through the
// plug-in's exported `ivalrun_DumpSyntax`.
#pragma once

#include <string>

// Parses `text` as `what` ("code", "expression", "parameters" or
// "arguments") and writes the dump of the result to `dump` (trees separated
// by blanks). Parse errors are thrown as the plug-in throws them.
extern "C" __attribute__((visibility("default"))) void ivalrun_DumpSyntax(const char* what,
                                                                          const std::string& text,
                                                                          std::string& dump);
