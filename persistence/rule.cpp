/*
 * Extends a text element by a consequence, which lies in the rare-text record that CScript keeps,
 * not in a member of its own. Assignment, reading, writing and indexed access leave the other
 * three texts to CScript and handle only the fourth here. An element whose rare texts are all
 * empty therefore needs no record.
 */
#include "persistence/rule.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CRule> g_ruleFactory;

constexpr int32_t kCsquIndex = 3;
}  // namespace

CRule::CRule()
{
    Traced("CRule::CRule", trace::kMethod, [] {});
}

CRule::CRule(const std::string& name) : CScript(name)
{
    Traced("CRule::CRule(const std::string& .1 .. )", trace::kMethod, [] {});
}

CRule::CRule(const std::string& name, const std::string& text) : CScript(name, text, "")
{
    Traced("CRule::CRule(const std::string& .2 .. )", trace::kMethod, [] {});
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order of the stored fields
CRule::CRule(const std::string& name, const std::string& text, const std::string& comment,
             const std::string& csqu)
    : CScript(name, text, comment)
{
    SetRareText(ERareText::kCsqu, csqu);
    Traced("CRule::CRule(const std::string& 4 ... )", trace::kMethod, [] {});
}

CRule& CRule::operator=(const CRule& other)
{
    return Traced("CRule::operator=(const CRule& r)", trace::kMethod, [&]() -> CRule& {
        if (this != &other) {
            CScript::operator=(other);
            // An empty consequence in the other element clears the one held here; the base
            // assignment copies only name, comment and text.
            SetRareText(ERareText::kCsqu, other.RareText(ERareText::kCsqu));
        }
        return *this;
    });
}

CRule::~CRule()
{
    Traced("CRule::~CRule", trace::kMethod, [] {});
}

void CRule::SerRead(CSerReader& reader)
{
    Traced("CRule::SerRead(CSerReader& xReader)", trace::kMethod, [&] {
        CScript::SerRead(reader);
        std::string csqu;
        // Read after the base fields because SerWrite puts it last; if this read throws, name,
        // comment and text are already the new ones while the old consequence stays.
        reader >> csqu;
        SetRareText(ERareText::kCsqu, csqu);
    });
}

void CRule::SerWrite(CSerWriter& writer) const
{
    Traced("CRule::SerWrite(CSerWriter& xWriter) const", trace::kMethod, [&] {
        CScript::SerWrite(writer);
        writer << RareText(ERareText::kCsqu);
    });
}

std::string CRule::GetString(int32_t index) const
{
    // Index 3 is answered here and anything else goes to the base, which rejects what it does not
    // know: 2 gives the text, 4 or -1 throws.
    return Traced("CRule::GetString", trace::kAccessor,
                  [&] { return index == kCsquIndex ? GetCsqu() : CScript::GetString(index); });
}

void CRule::SetString(int32_t index, const std::string& text)
{
    Traced("CRule::SetString", trace::kAccessor, [&] {
        if (index == kCsquIndex) {
            SetCsqu(text);
        } else {
            CScript::SetString(index, text);
        }
    });
}

std::string CRule::GetCsqu() const
{
    return Traced("CRule::GetCsqu()", trace::kMethod, [&] { return RareText(ERareText::kCsqu); });
}

void CRule::SetCsqu(const std::string& csqu)
{
    Traced("CRule::SetCsqu", trace::kMethod, [&] { SetRareText(ERareText::kCsqu, csqu); });
}
