// `CCodeSectionSplitter`: how the code pieces have a code text split by the
// code-section notation into what the interpreter runs and what is exported.
//
// The notation's parser lives in the notation layer, above this one; it
// registers one splitter that forwards to its process-wide parser when the
// library is loaded, and `CInternExternText` reaches the parser only through
// `Current()`. Tests register their own splitter to raise chosen failures.
// Invariants: at most one splitter is current; a registration ends by putting
// back the splitter it replaced, so registrations nest like scopes. With none
// registered a split is an internal error (`CWhatErrorInternal`).
// Ownership: a registration refers to its splitter and owns nothing; the
// splitter must outlive it. Not thread-safe: registered during static
// initialisation or by a test on the caller's thread.
// Not the notation itself: see notation/edittextparser.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morva {
template <class C>
class CMV_ParseStatePlugin;
}  // namespace morva

// (begin, end) character offsets into the split text of one interpreted piece.
using CodePiecePositions = std::vector<std::pair<int32_t, int32_t>>;

class CCodeSectionSplitter {
public:
    virtual ~CCodeSectionSplitter() = default;

    // Sets the Interpretable and Exportable flags that govern plain text and
    // "{{" "}}" sections of the next split.
    virtual void SetFlags(bool interpretable, bool exportable) = 0;
    // Puts both flags back to the project's defaults.
    virtual void ResetFlags() = 0;
    // Splits [begin, end): `interpreted` is set anew, `positions` and
    // `pieces` are appended to (the piece pattern of the code-section
    // parser). A rejected text is thrown as the runtime's parse error while
    // the plug-in's UseExcept is on, offsets counted from `begin`.
    virtual void Split(const char* begin, const char* end, CodePiecePositions& positions,
                       std::string& interpreted, std::vector<std::string>& pieces,
                       morva::CMV_ParseStatePlugin<char>& plugin) = 0;
    // `Split` without a parse for a text the notation would take as one
    // stretch of plain code; false, with nothing changed, for any other text
    // (and from a splitter that always parses).
    virtual bool SplitPlain(const char* /*begin*/, const char* /*end*/,
                            CodePiecePositions& /*positions*/, std::string& /*interpreted*/,
                            std::vector<std::string>& /*pieces*/)
    {
        return false;
    }
    // Where the last split met the first plain code (outside every bracket)
    // that the Interpretable flag left out, as an offset from its `begin`;
    // -1 when it met none.
    virtual int32_t FirstLeftOutPlainCode() const = 0;

    // The splitter registered last and still registered, or null.
    static CCodeSectionSplitter* Current();
    // `Current()`, or a `CWhatErrorInternal` when none is registered.
    static CCodeSectionSplitter& Required();
};

// Makes a splitter current for the registration's lifetime, then restores
// the one it replaced.
class [[nodiscard]] CCodeSectionSplitterRegistration {
public:
    explicit CCodeSectionSplitterRegistration(CCodeSectionSplitter& splitter);
    ~CCodeSectionSplitterRegistration();
    CCodeSectionSplitterRegistration(const CCodeSectionSplitterRegistration&) = delete;
    CCodeSectionSplitterRegistration& operator=(const CCodeSectionSplitterRegistration&) = delete;

private:
    CCodeSectionSplitter* m_splitter;  // the one this registration made current
    CCodeSectionSplitter* m_previous;  // the one current before, put back at the end
};
