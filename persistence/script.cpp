/*
 * Holds an element's texts in two ways: name and text directly as compact texts, the rarer ones in
 * one heap record. RareText and SetRareText are the only code here that touches that record, and
 * they hide whether it exists, so a missing text reads as empty. Reading and writing use the order
 * name, comment, text, which differs from the constructor's name, text, comment.
 */
#include "persistence/script.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CScript> g_scriptFactory;

enum EIndex : int32_t {
    kNameIndex = 0,
    kCommentIndex = 1,
    kTextIndex = 2,
};
}  // namespace

CScript::CScript()
{
    Traced("CScript::CScript", trace::kMethod, [] {});
}

CScript::CScript(const std::string& name) : m_name(name)
{
    Traced("CScript::CScript( (  const std::string& ... )", trace::kMethod, [] {});
}

// Name, text, comment: the order of the stored fields.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CScript::CScript(const std::string& name, const std::string& text, const std::string& comment)
    : m_name(name), m_text(text)
{
    SetRareText(ERareText::kComment, comment);
    Traced("CScript::CScript( (  const std::string& ... )", trace::kMethod, [] {});
}

CScript& CScript::operator=(const CScript& other)
{
    return Traced("CScript::operator =", trace::kMethod, [&]() -> CScript& {
        if (this != &other) {
            CSerObject::operator=(other);
            m_name = other.m_name;
            SetRareText(ERareText::kComment, other.RareText(ERareText::kComment));
            m_text = other.m_text;
        }
        return *this;
    });
}

CScript::~CScript()
{
    Traced("CScript::~CScript", trace::kMethod, [] {});
}

void CScript::SerRead(CSerReader& reader)
{
    Traced("CScript::SerRead(CSerReader& reader)", trace::kMethod, [&] {
        // Each text is taken as soon as it is read, as a failing read
        // leaves what came before it; the comment last.
        std::string read;
        reader >> read;
        m_name.Assign(read);
        std::string comment;
        // Both locals are filled before either is stored, so a throw in this line leaves the new
        // name beside the old comment and text.
        reader >> comment >> read;
        m_text.Assign(read);
        SetRareText(ERareText::kComment, comment);
    });
}

void CScript::SerWrite(CSerWriter& writer) const
{
    // A missing comment is written as an empty text, so the stream holds three fields every time,
    // as SerRead expects.
    Traced("CScript::SerWrite(CSerWriter& writer)", trace::kMethod,
           [&] { writer << m_name.Str() << RareText(ERareText::kComment) << m_text.Str(); });
}

std::string CScript::GetName() const
{
    return Traced("CScript::GetName", trace::kAccessor, [&] { return m_name.Str(); });
}

void CScript::SetName(const std::string& name)
{
    Traced("CScript::SetName", trace::kAccessor, [&] { m_name.Assign(name); });
}

std::string CScript::GetComment() const
{
    return Traced("CScript::GetComment", trace::kAccessor,
                  [&] { return RareText(ERareText::kComment); });
}

void CScript::SetComment(const std::string& comment)
{
    Traced("CScript::SetComment", trace::kAccessor,
           [&] { SetRareText(ERareText::kComment, comment); });
}

std::string CScript::GetText() const
{
    return Traced("CScript::GetText", trace::kAccessor, [&] { return m_text.Str(); });
}

void CScript::SetText(const std::string& text)
{
    Traced("CScript::SetText", trace::kAccessor, [&] { m_text.Assign(text); });
}

void CScript::ThrowIndexOutOfRange() { throw CWhatErrorInternal("Index out of range"); }

const std::string& CScript::RareText(ERareText which) const
{
    static const std::string kEmpty;
    // The enumerator is the array index, so a new kind needs a larger kRareTextCount. A reference
    // into the record is good only until the record is dropped.
    return m_rare ? m_rare->texts[static_cast<size_t>(which)] : kEmpty;
}

void CScript::SetRareText(ERareText which, const std::string& value)
{
    if (!m_rare) {
        // Emptying a text that was never set must not create a record.
        if (value.empty()) return;
        m_rare = std::make_unique<SRareTexts>();
    }
    m_rare->texts[static_cast<size_t>(which)] = value;
    if (value.empty()) {
        // The record goes only when all four texts are empty. With comment "a" and consequence
        // "b", clearing the comment finds "b" and returns; clearing the consequence then finds
        // nothing and frees the record.
        for (const std::string& text : m_rare->texts)
            if (!text.empty()) return;
        m_rare.reset();
    }
}

std::string CScript::GetString(int32_t index) const
{
    return Traced("CScript::GetString", trace::kAccessor, [&] {
        switch (index) {
        case kNameIndex:
            return GetName();
        case kCommentIndex:
            return GetComment();
        case kTextIndex:
            return GetText();
        default:
            // Reached for a negative index or one above 2; the call never returns, which is why
            // the lambda needs no value after the switch.
            ThrowIndexOutOfRange();
        }
    });
}

void CScript::SetString(int32_t index, const std::string& text)
{
    Traced("CScript::SetString", trace::kAccessor, [&] {
        switch (index) {
        case kNameIndex:
            SetName(text);
            break;
        case kCommentIndex:
            SetComment(text);
            break;
        case kTextIndex:
            SetText(text);
            break;
        default:
            ThrowIndexOutOfRange();
        }
    });
}

bool CScript::IsText(const std::string& text) const
{
    // Compares the stored text without a copy and without GetText, so an override of GetText does
    // not change the answer.
    return Traced("CScript::IsText", trace::kAccessor, [&] { return m_text.View() == text; });
}
