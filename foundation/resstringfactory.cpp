#include "foundation/resstringfactory.h"

#include <cstring>
#include <utility>

#include "foundation/trace.h"

namespace {

// The front of the factory list. A constant-initialised pointer is null
// before any dynamic initialisation runs, so a table unit may register
// itself whatever the order in which the units are initialised.
resstring::CResStringFactoryNode* g_firstFactoryNode = nullptr;

constexpr std::string_view kMarker = "%s";

}  // namespace

CResTextsAbs::~CResTextsAbs() = default;

namespace resstring {

const char* CResStringFactoryAbs::GetTableName() const { return nullptr; }

CResStringFactoryAbs::~CResStringFactoryAbs() = default;

CResStringFactoryNode::CResStringFactoryNode(CResStringFactoryAbs& factory)
    : m_factory(&factory), m_next(g_firstFactoryNode)
{
    g_firstFactoryNode = this;
}

CResStringFactoryNode::~CResStringFactoryNode()
{
    for (CResStringFactoryNode** link = &g_firstFactoryNode; *link != nullptr;
         link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            return;
        }
    }
}

CResStringFactoryNode* FirstFactoryNode() { return g_firstFactoryNode; }

CResStringFactoryAbs* FindFactory(const char* className)
{
    for (CResStringFactoryNode* node = g_firstFactoryNode; node != nullptr;
         node = node->GetNext()) {
        if (std::strcmp(node->GetFactory().GetTableClassName(), className) == 0)
            return &node->GetFactory();
    }
    return nullptr;
}

std::string TextOrMissing(const char* text)
{
    return text != nullptr ? text : kMissingResourceText;
}

std::string FillMarkers(const std::string& text, const std::optional<std::string_view>* params,
                        std::size_t count)
{
    return Traced("resstringfactory: GetStringWithParams", trace::kMethod, [&] {
        std::size_t next = 0;  // index of the next param to place
        auto placeNext = [&](std::string& result) {
            if (next < count && params[next])
                result.append(*params[next++]);
            else
                next = count;  // an absent param ends the list
        };
        std::string result;
        std::size_t position = 0;  // byte offset of the next piece in `text`
        // Each piece is the text before a marker, and finally the rest after
        // the last marker when that is not empty; every piece takes one param.
        while (position < text.size()) {
            std::size_t marker = text.find(kMarker, position);
            if (marker == std::string::npos) {
                result.append(text, position, std::string::npos);
                position = text.size();
            } else {
                result.append(text, position, marker - position);
                position = marker + kMarker.size();
            }
            placeNext(result);
        }
        while (next < count) placeNext(result);
        return result;
    });
}

}  // namespace resstring

CResTexts::CResTexts(const char* className) : m_className(className)
{
    Traced("CResTexts::CResTexts", trace::kMethod, [] {});
}

CResTexts::~CResTexts()
{
    Traced("CResTexts::~CResTexts", trace::kMethod, [&] { m_tables.clear(); });
}

const char* CResTexts::GetTableClassName() const { return m_className; }

const char* CResTexts::GetString(int id) const
{
    return Traced("CResTexts::GetString( int xID )", trace::kMethod, [&]() -> const char* {
        auto found = m_tables.find(GetCurrentLanguage());
        return found != m_tables.end() ? found->second->GetText(id) : nullptr;
    });
}

void CResTexts::SetLanguage(ELanguage language)
{
    Traced("CResTexts::SetLanguage", trace::kMethod, [&] { SetCurrentLanguage(language); });
}

void CResTexts::SetLanguage(const std::string& language)
{
    Traced("CResTexts::SetLanguage( const std::string& xsLang )", trace::kMethod, [&] {
        // Only the languages a table can be supplied for are recognised by name.
        static constexpr std::pair<const char*, ELanguage> kNamed[] = {
            {"German", ELanguage::German},
            {"French", ELanguage::French},
            {"Latvian", ELanguage::Latvian},
        };
        ELanguage selected = ELanguage::English;
        for (const auto& [name, value] : kNamed) {
            if (language == name && m_tables.count(value) != 0) {
                selected = value;
                break;
            }
        }
        SetLanguage(selected);
    });
}

void CResTexts::Insert(ELanguage language, std::unique_ptr<CResTextsAbs> texts)
{
    Traced("CResTexts::Insert( ELanguage xe, CResStringAbs* xpResStrings )", trace::kMethod,
           [&] { m_tables[language] = std::move(texts); });
}
