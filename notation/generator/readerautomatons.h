// The scan automatons of the notation readers, obtained all at once.
//
// The readers make their scanners' automatons when a scanner first reads;
// `ObtainReaderAutomatons` makes a fresh instance of each reader and asks
// every composed scanner (tokens and ignorable text) and every skip part
// for its automaton, so that `CMV_ScanAutomaton::Obtain` sees each source
// a reader can ever scan with. The image generator (main.cpp here) writes
// the images of these sources; the notation suite checks, with the same
// walk, that a built engine restores each of them from its image.
// Ownership: the readers live only during the call; the automatons stay
// shared while someone holds them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "notation/edittextparser.h"
#include "notation/productionparser.h"
#include "notation/tokenparser.h"
#include "runtime/parsertables.h"

namespace morva {

inline void ObtainReaderAutomatons()
{
    const CTokenParser tokens;
    const CEditTextParser code;
    const CProductionParser rules;
    for (const CMV_ParserTables<char>* tables :
         std::initializer_list<const CMV_ParserTables<char>*>{&tokens, &code, &rules}) {
        for (int32_t i = 0; i < tables->GetScannerCount(); ++i) {
            if (const CMV_Scanner<char>* scanner = tables->GetScanner(i)) {
                static_cast<void>(scanner->AutomatonReadsTokens());
                static_cast<void>(scanner->AutomatonReadsIgnored());
            }
        }
        for (int32_t i = 0; i < tables->SkipScannerCount(); ++i)
            static_cast<void>(tables->GetSkipScanner(i)->AutomatonSearches());
    }
}

}  // namespace morva
