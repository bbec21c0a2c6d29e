// `CInternExternText`: one code text split into the part the script
// interpreter parses and the part a code generator exports.
//
// A code text mixes plain text with the bracketed sections of the
// code-section notation ("{=" "=}" both, "{-" "-}" interpreted only, "{_" "_}"
// exported only, "{{" "}}" and plain text as the Interpretable and Exportable
// flags say). After a separation the object holds:
//   - the interpreted text, all interpreted stretches joined with nothing
//     between them;
//   - the exported pieces: element 0 export-only text (empty when the text
//     begins with shared text), then shared (odd) and export-only (even)
//     elements alternating, consecutive stretches of one kind joined;
//   - the source positions of the interpreted stretches, so that a position
//     the interpreter reports in the interpreted text maps back into the
//     user's text (`ItpTextPosition`).
// Separation failures and the code-section parser's collected messages
// become diagnostics with this object's field and page.
// Invariants: each separation replaces texts, pieces and positions as a
// whole (an empty range keeps the earlier ones); a text set directly has no
// positions, and positions then map to themselves.
// Ownership: made and owned by a `CMemberFunctionImpl`, one per code piece;
// the option word belongs to that owner, which outlives this object.
// Not the parser of the notation: it is reached through `CCodeSectionSplitter`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/codesectionsplitter.h"
#include "interpreter/itp_fwd.h"

class CFlags;
class CMVErrorData;
class CMVMachine;

class CInternExternText {
public:
    // `options` is the owner's option word (bit 0 local options in force,
    // bit 6 Interpretable, bit 7 Exportable); `field` and `page` go into the
    // diagnostics made here.
    CInternExternText(int32_t field, const CFlags& options, uint8_t page);
    ~CInternExternText();
    CInternExternText(const CInternExternText&) = delete;
    CInternExternText& operator=(const CInternExternText&) = delete;

    // The interpreted text becomes a copy of `text`; nothing else changes.
    void SetInterpretableText(const std::string& text);
    // The exported pieces joined in order.
    std::string GetExportableText() const;
    // The pieces become `text` alone when `exportedOnly`, else "" and `text`
    // (one shared piece).
    void SetExportableText(const std::string& text, bool exportedOnly);

    // Splits [begin, end). Parse errors and failures become one level-1
    // diagnostic in `errors` under `rulename`, followed by the messages the
    // parser collected; the answer is then false. `offset` is where the code
    // stands in the element's text, for the position of a notation error.
    // An empty range answers true and keeps the earlier separation.
    bool SeparateTexts(const char* begin, const char* end, CMVErrorData& errors,
                       const std::string& rulename, int32_t offset);

    // The source position of position `p` of the interpreted text. The end
    // of a stretch maps to the end of that stretch (so the first character
    // of any stretch but the first maps to the end of the one before); a
    // position beyond the interpreted text, or any position when there are
    // no stretches, comes back unchanged.
    int32_t ItpTextPosition(int32_t p) const;
    // `ItpTextPosition(0)`: 0 when there are no stretches.
    int32_t GetInterpreterCodeStart() const;

    // Has `machine` parse the code: outside export mode the interpreted
    // text; in export mode the one shared piece alone when the pieces are
    // exactly "" and that piece, else the whole piece sequence. The machine's
    // errors pass through unchanged.
    bool ParseMachine(CMVMachine& machine, CItp_PStatePlugin* oracle, bool exportMode);
    // The same as an expression: the whole exportable text in export mode.
    bool ParseExpression(CMVMachine& machine, CItp_PStatePlugin* oracle, bool exportMode);

    // Adds one diagnostic per message the plug-in collected, in order: the
    // message's text and unmapped positions, field 2, this page, the level
    // of its kind, help from its code in the parse messages.
    void HandlePluginErrors(morva::CMV_ParseStatePlugin<char>& plugin, const std::string& rulename,
                            CMVErrorData& errors) const;

    const std::string& GetInterpretableText() const { return m_interpreted; }
    const std::vector<std::string>& GetExportedPieces() const { return m_pieces; }
    const CodePiecePositions& GetPiecePositions() const { return m_positions; }

private:
    std::string m_interpreted;          // interpreted stretches, joined
    std::vector<std::string> m_pieces;  // exported pieces in the alternating pattern
    CodePiecePositions m_positions;     // source span of each interpreted stretch
    int32_t m_field;                    // element text index for the diagnostics
    const CFlags& m_options;            // the owner's option word
    uint8_t m_page;                     // page number for the diagnostics
};

// Adds one diagnostic per message `plugin` collected, as
// `CInternExternText::HandlePluginErrors` does, on `page`.
void ReportPluginMessages(morva::CMV_ParseStatePlugin<char>& plugin, const std::string& rulename,
                          uint8_t page, CMVErrorData& errors);
