/*
 * Adds two declaration texts and an option word to a script element and carries them through
 * copying, storing and indexed access. The texts live in the rare-text store of the base, reached
 * by the setters and getters here; only the option word is a member of its own. Reading and
 * writing run the base part first and then the same fields in the same order. Single option bits
 * are changed and tested through a temporary `CFlags`, which supplies the range check.
 */
#include "persistence/functionscript.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"
#include "persistence/flags.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CFunctionScript> g_functionScriptFactory;

constexpr int32_t kReturnTypeIndex = 4;
constexpr int32_t kParamsIndex = 5;
// Elements stored with a version above this one carry their option word.
constexpr uint16_t kLastVersionWithoutOptions = 1;

}  // namespace

CFunctionScript::CFunctionScript()
{
    Traced("CFunctionScript::CFunctionScript", trace::kMethod, [] {});
}

CFunctionScript::CFunctionScript(const std::string& name) : CRule(name)
{
    Traced("CFunctionScript::CFunctionScript(const std::string& ... )", trace::kMethod, [] {});
}

CFunctionScript::CFunctionScript(const std::string& name, const std::string& text)
    : CRule(name, text)
{
    Traced("CFunctionScript::CFunctionScript(const std::string& ... )", trace::kMethod, [] {});
}

CFunctionScript::CFunctionScript(const std::string& name, const std::string& text,
                                 const std::string& comment, const std::string& csqu)
    : CRule(name, text, comment, csqu)
{
    Traced("CFunctionScript::CFunctionScript(const std::string& ... )", trace::kMethod, [] {});
}

CFunctionScript& CFunctionScript::operator=(const CFunctionScript& other)
{
    return Traced("CFunctionScript::operator=(const CFunctionScript& xOther)", trace::kMethod,
                  [&]() -> CFunctionScript& {
                      if (this != &other) {
                          // The base part is copied first; the two declarations and the option
                          // word are then set explicitly, so the result has them whatever the base
                          // assignment does with rare texts.
                          CRule::operator=(other);
                          SetRareText(ERareText::kReturnType,
                                      other.RareText(ERareText::kReturnType));
                          SetRareText(ERareText::kParams, other.RareText(ERareText::kParams));
                          m_options = other.m_options;
                      }
                      return *this;
                  });
}

CFunctionScript::~CFunctionScript()
{
    Traced("CFunctionScript::~CFunctionScript", trace::kMethod, [] {});
}

void CFunctionScript::SerRead(CSerReader& reader)
{
    Traced("CFunctionScript::SerRead(CSerReader& xReader)", trace::kMethod, [&] {
        CRule::SerRead(reader);
        // Both texts are read into locals in the order `SerWrite` emits them: parameters, then
        // return type. Swapping the two reads would exchange the declarations without any error.
        std::string params;
        std::string returnType;
        reader >> params >> returnType;
        // The cast makes a negative version count as a high one: -1 becomes 65535, so the option
        // word is read. For 0 and 1 nothing is read and `m_options` keeps its present value, which
        // is 0 in a new object.
        if (static_cast<uint16_t>(GetStoredVersion()) > kLastVersionWithoutOptions) {
            reader >> m_options;
        }
        // Set only now: a failed read leaves the former declarations in place.
        SetParams(params);
        SetReturntype(returnType);
    });
}

void CFunctionScript::SerWrite(CSerWriter& writer) const
{
    Traced("CFunctionScript::SerWrite(CSerWriter& xWriter) const", trace::kMethod, [&] {
        CRule::SerWrite(writer);
        // The option word is written unconditionally, but `SerRead` takes it only for versions
        // above 1. The data must therefore be stored under such a version, or the next field would
        // be read from the wrong place.
        writer << GetParams() << GetReturntype() << m_options;
    });
}

std::string CFunctionScript::GetString(int32_t index) const
{
    return Traced("CFunctionScript::GetString", trace::kAccessor, [&] {
        switch (index) {
        case kReturnTypeIndex:
            return GetReturntype();
        case kParamsIndex:
            return GetParams();
        // Every other index, valid or not, is left to the base class to answer.
        default:
            return CRule::GetString(index);
        }
    });
}

void CFunctionScript::SetString(int32_t index, const std::string& text)
{
    Traced("CFunctionScript::SetString", trace::kAccessor, [&] {
        switch (index) {
        case kReturnTypeIndex:
            // Going through the setter keeps the rule that an empty text removes the declaration.
            SetReturntype(text);
            break;
        case kParamsIndex:
            SetParams(text);
            break;
        default:
            CRule::SetString(index, text);
            break;
        }
    });
}

void CFunctionScript::SetOptions(uint32_t word)
{
    Traced("CFunctionScript::SetOptions", trace::kQuery, [&] { m_options = word; });
}

void CFunctionScript::SetOption(uint32_t bit, bool value)
{
    Traced("CFunctionScript::SetOption", trace::kQuery, [&] {
        // The change is made on a copy and written back last, so a bit number above 31 throws with
        // `m_options` untouched. Options 1 with bit 3 set to true become 9.
        CFlags flags(m_options);
        flags.SetBit(bit, value);
        m_options = flags.GetWord();
    });
}

void CFunctionScript::ResetOptions()
{
    // Writes the member directly, not through the virtual `SetOptions`; a subclass that overrides
    // only `SetOptions` does not see a reset.
    Traced("CFunctionScript::ResetOptions", trace::kQuery, [&] { m_options = 0; });
}

void CFunctionScript::SetParams(const std::string& params)
{
    Traced("CFunctionScript::SetParams", trace::kMethod,
           [&] { SetRareText(ERareText::kParams, params); });
}

std::string CFunctionScript::GetParams() const
{
    return Traced("CFunctionScript::GetParams", trace::kMethod,
                  [&] { return RareText(ERareText::kParams); });
}

bool CFunctionScript::HasParams() const
{
    // Asks whether the text is present, without fetching it as `GetParams` does.
    return Traced("CFunctionScript::HasParams", trace::kQuery,
                  [&] { return HasRareText(ERareText::kParams); });
}

void CFunctionScript::SetReturntype(const std::string& returnType)
{
    Traced("CFunctionScript::SetReturntype", trace::kMethod,
           [&] { SetRareText(ERareText::kReturnType, returnType); });
}

std::string CFunctionScript::GetReturntype() const
{
    return Traced("CFunctionScript::GetReturntype", trace::kMethod,
                  [&] { return RareText(ERareText::kReturnType); });
}

bool CFunctionScript::HasReturntype() const
{
    return Traced("CFunctionScript::HasReturntype", trace::kQuery,
                  [&] { return HasRareText(ERareText::kReturnType); });
}

uint32_t CFunctionScript::GetOptions() const
{
    return Traced("CFunctionScript::GetOptions", trace::kQuery, [&] { return m_options; });
}

bool CFunctionScript::TestOption(uint32_t bit) const
{
    // A bit number above 31 throws here too, rather than answering false. With options 9, bit 3
    // answers true and bit 1 false.
    return Traced("CFunctionScript::TestOption", trace::kQuery,
                  [&] { return CFlags(m_options).TestBit(bit); });
}
