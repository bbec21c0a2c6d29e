// Fuzz target: the notation parsers that read texts a user writes in a
// project: token definitions and code sections.
//
// The first byte picks the parser and its flags, the rest is the text:
//   bit 0     0 token-definition notation, 1 code-section notation;
//   bits 1-2  the code-section parser's interpretable and exportable flags.
// A parse error (`morva::CMV_Message`, `CWhatError`) is the expected answer
// to a bad text. A result that breaks what a parser promises is a finding
// and aborts: every interpreted stretch of a code section lies inside the
// text and in order, and a text parsed twice gives the same result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "notation/edittextparser.h"
#include "notation/tokenparser.h"
#include "runtime/message.h"

namespace {

[[noreturn]] void Broken(const char* what, std::size_t size)
{
    std::fprintf(stderr, "notation parser broke its promise: %s (text %zu bytes)\n", what, size);
    std::abort();
}

// The token pieces of one parse, or nothing when the parser refused it.
bool SplitToken(const std::string& text, TokenPieces& pieces)
{
    try {
        morva::CTokenParser::Instance().Parse(text.data(), text.data() + text.size(), pieces,
                                              nullptr);
        return true;
    } catch (const morva::CMV_Message&) {
    } catch (const CWhatError&) {
    }
    return false;
}

struct SSections {
    morva::TextPositions positions;
    std::string interpreted;
    std::vector<std::string> pieces;
    bool operator==(const SSections& other) const
    {
        return positions == other.positions && interpreted == other.interpreted &&
               pieces == other.pieces;
    }
};

bool SplitSections(const std::string& text, SSections& result)
{
    try {
        morva::CEditTextParser::Instance().Parse(text.data(), text.data() + text.size(),
                                                 result.positions, result.interpreted,
                                                 result.pieces, nullptr);
        return true;
    } catch (const morva::CMV_Message&) {
    } catch (const CWhatError&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if ((mode & 1) == 0) {
        TokenPieces first, second;
        const bool ok = SplitToken(text, first);
        if (SplitToken(text, second) != ok) Broken("a second parse answered differently", size);
        return 0;
    }

    auto& parser = morva::CEditTextParser::Instance();
    parser.SetInterpretable((mode & 2) != 0);
    parser.SetExportable((mode & 4) != 0);
    SSections first, second;
    const bool ok = SplitSections(text, first);
    if (SplitSections(text, second) != ok) Broken("a second parse answered differently", size);
    if (ok && !(first == second)) Broken("a second parse gave another result", size);
    if (ok) {
        int32_t last = 0;
        for (const auto& [begin, end] : first.positions) {
            if (begin < last || end < begin || end > static_cast<int32_t>(text.size()))
                Broken("an interpreted stretch lies outside the text or out of order", size);
            last = end;
        }
    }
    parser.ResetInterpretable();
    parser.ResetExportable();
    return 0;
}
