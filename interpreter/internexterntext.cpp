/*
 * Separates a code text into interpreted and exported parts and feeds either to a machine.
 * SeparateTexts fills the interpreted text, the pieces and the source positions in one pass, and
 * ParseMachine or ParseExpression later picks between them by export mode. ItpTextPosition leads
 * positions in the joined interpreted text back to the source. Exceptions during the split become
 * diagnostics where their root is known, and are passed on otherwise.
 */
#include "interpreter/internexterntext.h"

#include <optional>

#include "foundation/fault.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/interpreterfault.h"
#include "interpreter/machine.h"
#include "interpreter/mv_mverror.h"
#include "persistence/flags.h"
#include "runtime/pstateplugin.h"

namespace {

constexpr uint32_t kLocalOptionsBit = 0;
// Counted from 0, so bit 6 is the mask 0x40 that kLeftOutPlainCodeText names to the user; change
// both together.
constexpr uint32_t kInterpretableBit = 6;
constexpr uint32_t kExportableBit = 7;
// Collected parser messages always concern the element's text.
constexpr int32_t kPluginMessageField = 2;
constexpr char kLeftOutPlainCodeText[] =
    "this code does not run: with \"Interpretable\" off (the option, or bit 0x40 of a "
    "production's options) only code inside {= =} and {- -} runs";

}  // namespace

// The option word is kept by reference, so a change the owner makes later takes effect at the next
// SeparateTexts.
CInternExternText::CInternExternText(int32_t field, const CFlags& options, uint8_t page)
    : m_field(field), m_options(options), m_page(page)
{}

CInternExternText::~CInternExternText() = default;

void CInternExternText::SetInterpretableText(const std::string& text)
{
    Traced("CInternExternText::SetInterpretableText", trace::kMethod, [&] {
        // GetInterpretableText hands out a reference to m_interpreted, so the argument may be the
        // member itself. The positions stay those of the last separation.
        if (&text != &m_interpreted) m_interpreted = text;
    });
}

std::string CInternExternText::GetExportableText() const
{
    return Traced("CInternExternText::GetExportableText", trace::kMethod, [&] {
        std::string text;
        for (const std::string& piece : m_pieces) text += piece;
        return text;
    });
}

void CInternExternText::SetExportableText(const std::string& text, bool exportedOnly)
{
    Traced("CInternExternText::SetExportableText", trace::kMethod, [&] {
        // Copied first: `text` may be one of the pieces about to be cleared.
        std::string copy = text;
        m_pieces.clear();
        // The empty element moves shared text to the odd index 1: "x" becomes {"", "x"} when
        // shared, but {"x"} when only exported.
        if (!exportedOnly) m_pieces.emplace_back();
        m_pieces.push_back(std::move(copy));
    });
}

bool CInternExternText::SeparateTexts(const char* begin, const char* end, CMVErrorData& errors,
                                      const std::string& rulename, int32_t offset)
{
    return Traced("CInternExternText::SeparateTexts", trace::kMethod, [&] {
        if (begin == end) return true;
        // Errors are thrown while UseExcept is on (its start value); other
        // messages are collected here and reported afterwards. Plain code,
        // split without a parse, has none: the plug-in is made for a parse.
        std::optional<morva::CMV_ParseStatePlugin<char>> plugin;
        // Stays -1 unless the splitter reports plain code that was left out, so position 0 still
        // counts as a report.
        int32_t leftOut = -1;
        try {
            // The splitter is obtained, not made here, so both branches set its flags; otherwise
            // settings from another text could carry over.
            CCodeSectionSplitter& splitter = CCodeSectionSplitter::Required();
            if (m_options.TestBit(kLocalOptionsBit))
                splitter.SetFlags(m_options.TestBit(kInterpretableBit),
                                  m_options.TestBit(kExportableBit));
            else
                splitter.ResetFlags();
            // Cleared only once the splitter is at hand: if obtaining it throws, the earlier
            // separation is still there.
            m_interpreted.clear();
            m_positions.clear();
            m_pieces.clear();
            // The plug-in comes into being only when SplitPlain answers false, as emplace is
            // evaluated as an argument of Split. It is declared outside the try block so that the
            // handler can still read its messages.
            if (!splitter.SplitPlain(begin, end, m_positions, m_interpreted, m_pieces))
                splitter.Split(begin, end, m_positions, m_interpreted, m_pieces, plugin.emplace());
            leftOut = splitter.FirstLeftOutPlainCode();
        } catch (...) {
            const SFault fault =
                DescribeFault(std::current_exception(), &RecogniseInterpreterFault);
            if (fault.root == EFaultRoot::InterpreterError) {
                errors.AddError(fault.text, rulename, ItpTextPosition(fault.start),
                                ItpTextPosition(fault.end), m_field, m_page, kDgnLevelError,
                                fault.code, EHlpCtxKind::Itp);
            } else if (fault.root == EFaultRoot::ParseError) {
                // The position counts past the rule name and one separator, as
                // the element's text is shown after its name.
                const int32_t position =
                    ItpTextPosition(fault.end + offset + static_cast<int32_t>(rulename.size()) + 1);
                // With fault.end 3, offset 10 and the rule name "Expr", the sum is 3 + 10 + 4 + 1
                // = 18, which ItpTextPosition returns unchanged while no stretches are recorded.
                errors.AddError(fault.text, rulename, position, position, m_field, m_page,
                                kDgnLevelError, fault.code, EHlpCtxKind::Parse);
            } else if (IsEngineFault(fault.root)) {
                // Other engine faults bring no position into the text and no help entry, hence the
                // zeros and EHlpCtxKind::None.
                errors.AddError(fault.text, rulename, 0, 0, m_field, m_page, kDgnLevelError, 0,
                                EHlpCtxKind::None);
            } else {
                // A root not known here goes on to the caller, without any diagnostic being added.
                throw;
            }
            if (plugin) HandlePluginErrors(*plugin, rulename, errors);
            return false;
        }
        if (plugin) HandlePluginErrors(*plugin, rulename, errors);
        // Nothing in this engine exports code, so plain code that the option
        // leaves out can never take effect: unnamed, it would only show as a
        // function without body, a variable without type or a missing
        // parameter where the code is used.
        if (leftOut >= 0)
            errors.AddError(kLeftOutPlainCodeText, rulename, leftOut, leftOut, m_field, m_page,
                            kDgnLevelError, 0, EHlpCtxKind::None);
        // Left-out plain code adds a diagnostic but is no failure: the separation is complete and
        // can be used.
        return true;
    });
}

int32_t CInternExternText::ItpTextPosition(int32_t p) const
{
    return Traced("CInternExternText::ItpTextPosition", trace::kStep, [&] {
        int32_t rest = p;
        // For stretches 10 to 15 and 30 to 34, position 3 gives 13, 5 gives 15, and 7 leaves 2 for
        // the second stretch and gives 32. Position 20 runs past both and comes back as 20.
        for (const auto& [start, end] : m_positions) {
            const int32_t length = end - start;
            if (rest <= length) return start + rest;
            rest -= length;
        }
        return p;
    });
}

int32_t CInternExternText::GetInterpreterCodeStart() const
{
    return Traced("CInternExternText::GetInterpreterCodeStart", trace::kMethod,
                  [&] { return ItpTextPosition(0); });
}

bool CInternExternText::ParseMachine(CMVMachine& machine, CItp_PStatePlugin* oracle,
                                     bool exportMode)
{
    return Traced("CInternExternText::ParseMachine", trace::kMethod, [&] {
        if (!exportMode) return machine.Parse(std::string(m_interpreted), oracle);
        // This is the shape SetExportableText leaves for shared text; the empty first piece is
        // dropped and the machine gets a single string.
        if (m_pieces.size() == 2 && m_pieces[0].empty()) return machine.Parse(m_pieces[1], oracle);
        return machine.Parse(m_pieces, oracle);
    });
}

bool CInternExternText::ParseExpression(CMVMachine& machine, CItp_PStatePlugin* oracle,
                                        bool exportMode)
{
    return Traced("CInternExternText::ParseExpression", trace::kMethod, [&] {
        // Unlike ParseMachine, the borders between shared and export-only pieces are lost here,
        // since the pieces are joined first.
        return machine.ParseExpression(
            exportMode ? GetExportableText() : std::string(m_interpreted), oracle);
    });
}

void CInternExternText::HandlePluginErrors(morva::CMV_ParseStatePlugin<char>& plugin,
                                           const std::string& rulename, CMVErrorData& errors) const
{
    Traced("CInternExternText::HandlePluginErrors", trace::kMethod,
           [&] { ReportPluginMessages(plugin, rulename, m_page, errors); });
}

void ReportPluginMessages(morva::CMV_ParseStatePlugin<char>& plugin, const std::string& rulename,
                          uint8_t page, CMVErrorData& errors)
{
    // The messages stay in the plug-in, so a second call with the same one would report them
    // again.
    for (const morva::CMV_Message* message = plugin.MessagesBegin();
         message != plugin.MessagesEnd(); ++message)
        errors.AddError(message->GetText(), rulename, message->GetStartPos(), message->GetEndPos(),
                        kPluginMessageField, page,
                        PluginErrorLevel(static_cast<int32_t>(message->GetKind())), message->m_code,
                        EHlpCtxKind::Parse);
}
