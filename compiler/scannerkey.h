// The keys of the compile store's scanner registry: `SScannerKey`, the key of
// a shared literal or regular-expression scanner, its order
// `ScannerKeyLess`, its hash and equality, and `SScannerCompare`, the
// predicate by which a wanted combined scanner is found among the shared ones.
//
// Invariants: key order, key hash and key equality look at the separated
// flag, the ignore-case flag and the token set only, never at the token
// vector (which the scanner is built from and which lists the same tokens in
// ascending order of their numbers).
// Ownership: the scanner construction makes a key on the heap and hands it to
// the store with its scanner; from a successful insertion on the store owns
// both and deletes them together. A key never owns its tokens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/bset.h"

class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVRegexScanner;
class CMVScanner;
class CToken;

struct SScannerKey {
    CBSet m_Symnos;                     // numbers of the tokens the scanner recognises
    std::vector<CToken*> m_vSymTokens;  // borrowed; the same tokens, ascending numbers
    bool m_bSeparated = true;           // regex: word-boundary anchors; literal: always true
    bool m_bIgnoreCase = false;         // the scanner ignores letter case
};

// Flags first (separated, then ignore case, false before true), then the sets.
struct ScannerKeyLess {
    bool operator()(const SScannerKey* a, const SScannerKey* b) const;
};

// Equal flags and equal sets.
bool SameScannerKey(const SScannerKey& a, const SScannerKey& b);

// Hash and equality of keys held by address, for the registry's tables:
// equal keys (`SameScannerKey`) hash alike.
struct ScannerKeyHash {
    std::size_t operator()(const SScannerKey* key) const noexcept;
};
struct ScannerKeyEqual {
    bool operator()(const SScannerKey* a, const SScannerKey* b) const
    {
        return SameScannerKey(*a, *b);
    }
};

// The settings of a combined scanner that change how it reads with its parts:
// the whole-word test of literals, letter case, and whether the literal part
// may match any of its literals. The defaults are those of a new scanner.
struct SScannerSettings {
    bool m_bSeparated = true;
    bool m_bIgnoreCase = false;
    bool m_bTestAllLiterals = false;
};

// Accepts a combined scanner with the very parts wanted, the wanted token set
// (only when `m_bSameFirst`), the wanted dynamic-token numbers, the wanted
// inclusion name and the wanted settings, tested in this order: a scanner is
// shared only where it reads exactly as the wanted one would. Testing every
// literal counts alike with admitting every literal of the literal part.
struct SScannerCompare {
    CMVIgnoreScanner* m_pIgnore = nullptr;
    CMVLiteralScanner* m_pLiteral = nullptr;
    CMVRegexScanner* m_pRegex = nullptr;
    bool m_bSameFirst = false;
    const CBSet* m_pFirst = nullptr;      // borrowed
    const CBSet* m_pDynSymnos = nullptr;  // borrowed
    std::string m_sInclusionName;
    SScannerSettings m_Settings;
    // Whether the wanted set admits every literal of the literal part, found
    // at the first candidate and kept for the others; -1: not found yet.
    mutable int m_admitsFirst = -1;

    bool operator()(const CMVScanner* scanner) const;
};
