// The computation of the tokens' regular expressions from their definitions.
//
// Before a project compiles, every token's definition (plain expression
// text, other tokens' names in braces as macros, "{DYNAMIC}", conjunctions
// that continue a line) is split by the token-definition notation and
// expanded: a macro is replaced by the named token's expression, computed
// first when it has none. Each token receives its expression with its
// literal flag and part positions; a token used as a macro is marked
// contained; a dynamic token gets "DYNAMIC : <name>".
// Invariants: problems are diagnostics in the given list, never exceptions,
// except for exceptions that are no fault of the definitions; expansion is
// bounded (limits::kMaxRegexTextLength, limits::kMaxMacroDepth): reaching a
// bound leaves the token being computed without an expression and stops the
// computation with a diagnostic that names the bound.
// Ownership: the tokens belong to the caller's map; nothing is kept.
// Not the compilation of the expressions (the tokens and the scanners do that).
#pragma once

#include <map>
#include <string>

#include "foundation/utltext.h"

class CMVErrorData;
class CToken;

// The project database's token map: tokens by name, owned by the database.
using TokenMap = std::map<std::string, CToken*, utl::CFOCmpName>;

// Computes the regular expressions of the tokens in [first, last), in name
// order, reporting to `errors`: with `all` every token anew, otherwise only
// the tokens without one. True when every token has one afterwards.
bool ComputeAllRegexTexts(TokenMap::iterator first, TokenMap::iterator last, CMVErrorData& errors,
                          bool all);
