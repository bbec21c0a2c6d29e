// `CNodeScanner`: the scanner a graph node reads the token after it with, as
// the graph sees it.
//
// A node hands it to the parse state as the runtime's composed scanner; the
// compile store's combined scanner (compiler/mvscanner.h) is the one the
// scanner construction makes. Beside scanning, the graph asks it the few
// questions below: whether a node needs a scanner of its own, which
// inclusion its scanner looks for first, its listing for the user, and the
// ignorable text at the end of the input.
// Ownership: the compile store owns every node scanner; nodes only refer to
// one.
#pragma once

#include <string>

#include "runtime/scanner.h"

class CProduction_INCL;

class CNodeScanner : public morva::CMV_Scanner<char> {
public:
    using morva::CMV_Scanner<char>::CMV_Scanner;
    ~CNodeScanner() override = default;

    // Makes the scanner belong to `node` (null: to no inclusion) and takes
    // the node's next scanner as its inclusion scanner; nothing happens when
    // the node is its inclusion already.
    virtual void SetInclusion(CProduction_INCL* node) = 0;
    // True when the scanner adds nothing of its own: no admissible tokens, no
    // inclusion scanner, and each part absent or the global one.
    virtual bool IsGlobal() const = 0;
    // The options and the tokens the scanner reads, appended to `out`; the
    // dynamic ones through `dynamic` (the plug-in's dynamic scanner, may be
    // null), with `header` a heading first. False, and nothing appended,
    // when no token was listed.
    virtual bool GetScannerInfo(std::string& out, const morva::CMV_DynamicScanner<char>* dynamic,
                                bool header) const = 0;

    // Runs the ignore part once from the match's position (up to `end`);
    // answers whether the position moved. False without ignore part.
    bool IgnoreChars(morva::CMV_Match<char>& match, const char* begin, const char* end) const;
};
