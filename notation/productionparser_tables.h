// The numbers the rule-notation parser's units share: its composed and skip
// scanners (by what each position admits), its rules and the structures
// that name a decision in messages. Internal to notation/productionparser*.
#pragma once

#include <cstdint>

#include "runtime/pstate.h"

namespace morva::rulescan {

constexpr int32_t kNone = -1;  // no composed or skip scanner
constexpr uint8_t kCannotEnd = Code(ERuleEnd::CannotEnd);
constexpr uint8_t kCanEnd = Code(ERuleEnd::CanEnd);

// Composed scanners, by what the position admits.
enum Composed : int32_t {
    kChainStart = 0,      // anything that starts an element
    kBracket = 1,         // "[" after a symbol
    kParamStart = 2,      // "]" or a code block in a parameter
    kParamEnd = 3,        // "]"
    kCodeOpen = 4,        // a code-block opening
    kInIntern = 5,        // inside "{-" ... "-}"
    kInExtern = 6,        // inside "{_" ... "_}"
    kInBoth = 7,          // inside "{=" ... "=}"
    kInOptional = 8,      // inside "{{" ... "}}"
    kIdentOnly = 9,       // an identifier
    kRepeatOps = 10,      // "?", "*", "+", "{"
    kRParenOnly = 11,     // ")"
    kSkipOptions = 12,    // "ANY" or "[" after SKIP
    kSkipFlags = 13,      // "F", "NFA", "NF"
    kAnyOnly = 14,        // "ANY"
    kNumberOnly = 15,     // a number
    kCommaOrClose = 16,   // "," or "}"
    kNumberOrClose = 17,  // a number or "}"
    kRBraceOnly = 18,     // "}"
    kOkOnly = 19,         // "OK"
    kBarOnly = 20,        // "|"
    kLParenOnly = 21,     // "("
    kParens = 22,         // "(" or ")"
    kEnclosing = 23,      // nothing of its own: what the enclosing rules admit
    kElseOrEnd = 24,      // "ELSE" or "END"
    kEndOnly = 25,        // "END"
    kAfterSymbol = 26,    // a repetition operator or "."
    kComposedCount = 27,
};

// Skip scanners, in the order the constructor makes them.
enum Skip : int32_t {
    kSkipScanCondition = 0,       // condition text up to "(" or ")"
    kSkipScanInnerCondition = 1,  // the same inside nested parentheses
    kSkipScanOptional = 2,        // code inside "{{" ... "}}"
    kSkipScanParameter = 3,       // parameter text up to "]" or a code block
    kSkipScanIntern = 4,          // code inside "{-" ... "-}"
    kSkipScanToIntern = 5,        // everything up to "-}"
    kSkipScanToBoth = 6,          // everything up to "=}"
    kSkipScanToExtern = 7,        // everything up to "_}"
    kSkipScanToOptional = 8,      // everything up to "}}"
    kSkipScanExtern = 9,          // code inside "{_" ... "_}"
    kSkipScanBoth = 10,           // code inside "{=" ... "=}"
};

// Rule numbers: the index of each rule's name in the rule-name table.
enum Rule : int32_t {
    kRuleProduction = 1,
    kRuleExpression = 2,
    kRuleIncomplete = 3,
    kRuleAlternative = 4,
    kRuleChain = 5,
    kRuleIfExpression = 6,
    kRuleWhileExpression = 7,
    kRuleAny = 8,
    kRuleCondition = 9,
    kRuleRepeat = 10,
    kRuleSemText = 11,
    kRuleSkip = 12,
    kRuleSubexpression = 13,
    kRuleSymbol = 14,
    kRuleSymbolAction = 15,
    kRuleCodeBoth = 16,
    kRuleCodeExtern = 17,
    kRuleCodeIntern = 18,
    kRuleCodeOptional = 19,
    kRuleConditionInternals = 20,
    kRuleIdent = 21,
    kRuleNamedLiteral = 22,
    kRuleString = 23,
    kRuleNestedSemText = 24,
    kRuleParameter = 25,
    kRuleParamText = 26,
};

// Structures a fetch passes: each names the decision in later messages.
enum Branch : int32_t {
    kBrProduction = 7,          // whether ")" follows
    kBrExpression = 12,         // whether "|" follows
    kBrAlternative = 16,        // which element starts the alternative
    kBrAlternativeMore = 21,    // whether another element follows
    kBrChain = 25,              // which element
    kBrChainSymbolAction = 29,  // whether "." follows
    kBrChainFactor = 31,        // which factor
    kBrExit = 42,               // whether OK follows
    kBrIfElse = 49,             // whether ELSE follows
    kBrCondition = 57,
    kBrRepeat = 61,       // which repetition
    kBrRepeatUpper = 68,  // whether a number follows ","
    kBrRepeatComma = 67,  // whether "," follows
    kBrSemText = 73,
    kBrSkipFlags = 79,
    kBrSkipBracket = 82,
    kBrSkipAny = 84,
    kBrSymbol = 91,
    kBrConditionInternals = 122,
    kBrIdent = 127,
    kBrNamedLiteral = 132,
    kBrNestedSemText = 138,
    kBrParamText = 148,
};

}  // namespace morva::rulescan
