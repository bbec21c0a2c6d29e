/*
 * Gives the options of a production typed accessors on top of the text store. The store's own name
 * is also the key of the one section used here, so every lookup starts with `GetName`. Boolean
 * options live twice, as text in the store and as bits in `m_flags`: `SetBoolOption` writes both,
 * the getters read the text, and `GetOptionsULong` answers the bits. After a read, `SetFlags`
 * refreshes bits from the text, which is why the name must be set before it runs.
 */
#include "persistence/optionsprod.h"

#include <array>
#include <cassert>

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "persistence/classfactory.h"

namespace {
// Needed so that the reader can make a `COptionsProd` met in a stream; no code below refers to it.
const dynamic::CFactory<COptionsProd> g_optionsProdFactory;

// One boolean option: its bit, its key and what its getter answers when the
// key is absent.
struct SBoolOption {
    EProdOption option;
    const char* key;
    // Not the same as the value `SetDefaults` stores. The two differ for `GlobalLiteralScanner`
    // (absent false, default true) and for `LookAheadOverlapWarning` and `SubParserOverlapWarning`
    // (absent true, default false).
    bool absent;
};

// The size must follow the rows: with a number too small the table does not compile, with one too
// large it ends in rows whose key is null. The keys are the stored names, so renaming one makes
// values in existing projects read as absent.
constexpr std::array<SBoolOption, 23> kBoolOptions{{
    {EProdOption::UseLocalOptions, "UseLocalOptions", false},
    {EProdOption::IgnoreWhiteSpace, "IgnoreWhiteSpace", true},
    {EProdOption::CaseSensitive, "CaseSensitive", true},
    {EProdOption::Separated, "Separated", true},
    {EProdOption::Neatless, "Neatless", true},
    {EProdOption::CommentToCode, "CommentToCode", false},
    {EProdOption::Interpretable, "Interpretable", true},
    {EProdOption::Exportable, "Exportable", true},
    {EProdOption::UseIgnoreRegex, "UseIgnoreRegex", false},
    {EProdOption::GlobalLiteralScanner, "GlobalLiteralScanner", false},
    {EProdOption::GlobalRegexScanner, "GlobalRegexScanner", false},
    {EProdOption::IsNullableWarning, "IsNullableWarning", true},
    {EProdOption::StartSuccNullableWarning, "StartSuccNullableWarning", true},
    {EProdOption::CreateInterface, "CreateInterface", false},
    {EProdOption::StateParamRequired, "StateParamRequired", false},
    {EProdOption::CopyCode, "CopyCode", false},
    {EProdOption::TestAllLiterals, "TestAllLiterals", false},
    {EProdOption::PossibleAttrMismatchWarning, "PossibleAttrMismatchWarning", true},
    {EProdOption::InclusionOverlapWarning, "InclusionOverlapWarning", true},
    {EProdOption::LookAheadOverlapWarning, "LookAheadOverlapWarning", true},
    {EProdOption::SubParserOverlapWarning, "SubParserOverlapWarning", true},
    {EProdOption::TestAllLiteralsAlways, "TestAllLiteralsAlways", false},
    {EProdOption::TestAllRegexsAlways, "TestAllRegexsAlways", false},
}};

// Searches by enumerator, so the order of the rows is free. A new enumerator needs its row first:
// without one the assertion stops a debug build, and with `NDEBUG` the first row would answer in
// its place.
const SBoolOption& Describe(EProdOption option)
{
    for (const SBoolOption& entry : kBoolOptions) {
        if (entry.option == option) return entry;
    }
    assert(false && "every production option has a row in kBoolOptions");
    return kBoolOptions.front();
}

// Text options have no row in the table and no bit; their accessors at the end of the file handle
// absence themselves.
constexpr char kIgnoreCharsKey[] = "IgnoreChars";
constexpr char kInclusionProdKey[] = "InclusionProd";
// Tab, line feed, carriage return and blank: the ignore characters when none are stored.
constexpr char kAbsentIgnoreChars[] = "\t\n\r ";
// The same characters as escapes; the trailing blank is trimmed away when stored.
constexpr char kDefaultIgnoreChars[] = "\\t\\n\\r ";
}  // namespace

COptionsProd::COptionsProd()
{
    Traced("COptionsProd::COptionsProd", trace::kMethod, [] {});
}

// Stores no defaults, so until `SetDefaults` or `SerRead` has run the getters answer the absent
// values. The name chosen here decides which section the accessors use.
COptionsProd::COptionsProd(const std::string& name) : COptions(name)
{
    Traced("COptionsProd::COptionsProd(const std::string& xsName)", trace::kMethod, [] {});
}

COptionsProd::~COptionsProd()
{
    Traced("COptionsProd::~COptionsProd", trace::kMethod, [] {});
}

void COptionsProd::SerRead(CSerReader& reader)
{
    Traced("COptionsProd::SerRead(CSerReader& reader)", trace::kMethod, [&] {
        COptions::SerRead(reader);
        // Replaces the name just read, and with it the section the getters look in, so `SetFlags`
        // has to come after. `COptions::SetName` also marks the store dirty.
        SetName(kReadName);
        SetFlags();
    });
}

// The flag bits are not part of the stored form; `SerRead` derives them again from the option
// texts.
void COptionsProd::SerWrite(CSerWriter& writer) const
{
    Traced("COptionsProd::SerWrite(CSerWriter& writer) const", trace::kMethod,
           [&] { COptions::SerWrite(writer); });
}

// The bits must travel with the sections, or `GetOptionsULong` would describe the other store's
// options. `COptions::swap` is not virtual, so a call through a `COptions` reference exchanges
// sections and names but not the bits.
void COptionsProd::swap(COptionsProd& other)
{
    Traced("COptionsProd::swap", trace::kAccessor, [&] {
        COptions::swap(other);
        m_flags.swap(other.m_flags);
    });
}

// Answers the cached bits without looking at the store. A value changed through the inherited
// `SetFromBool` or `Erase` shows here only after `SetFlags`.
uint32_t COptionsProd::GetOptionsULong() const
{
    return Traced("COptionsProd::GetOptionsULong", trace::kQuery,
                  [&] { return m_flags.GetWord(); });
}

bool COptionsProd::GetBoolOption(EProdOption option) const
{
    const SBoolOption& entry = Describe(option);
    const std::string section = GetName();
    // Asking first matters because `GetAsBool` throws for a missing section or key. In an empty
    // store `CaseSensitive` therefore reads true and `CopyCode` false.
    if (!Exists(section, entry.key)) return entry.absent;
    return GetAsBool(section, entry.key);
}

void COptionsProd::SetBoolOption(EProdOption option, bool value)
{
    // The text is written first, so if that throws the bit keeps its old value. `SetFromBool`
    // creates the section when needed and marks the store dirty.
    SetFromBool(GetName(), Describe(option).key, value);
    m_flags.SetBit(static_cast<uint32_t>(option), value);
}

void COptionsProd::SetDefaults()
{
    Traced("COptionsProd::SetDefaults", trace::kQuery, [&] {
        SetUseLocalOptions(false);
        // What gets stored is the six characters `\t\n\r`, since the setter trims the final blank.
        // `GetIgnoreChars` expands them to three and, with `IgnoreWhiteSpace` true, adds the blank
        // back, which gives the same four characters as `kAbsentIgnoreChars`.
        SetIgnoreCharsToOptions(kDefaultIgnoreChars);
        SetIgnoreWhiteSpace(true);
        SetCaseSensitive(true);
        SetSeparated(true);
        SetNeatless(true);
        SetCommentToCode(false);
        SetCreateInterface(false);
        SetInterpretable(true);  // virtual: the global options also tell the parsers
        SetExportable(true);
        SetUseIgnoreRegex(false);
        // Stored as true although an absent key reads as false, so a store without this key
        // behaves differently from one filled here.
        SetUseGlobalLiteralScanner(true);
        SetTestAllLiterals(false);
        SetTestAllLiteralsAlways(false);
        SetTestAllRegexsAlways(false);
        SetUseGlobalRegexScanner(false);
        SetIsNullableWarning(true);
        SetStartSuccNullableWarning(true);
        SetPossibleAttrMismatchWarning(true);
        SetInclusionOverlapWarning(true);
        // This and the next warning are stored as off, while stores that lack the keys read them
        // as on.
        SetLookAheadOverlapWarning(false);
        SetSubParserOverlapWarning(false);
        // Stores an empty text under the key; `GetInclusionProd` answers the same for that as for
        // a missing key.
        SetInclusionProd(std::string());
    });
}

void COptionsProd::SetFlags()
{
    Traced("COptionsProd::SetFlags", trace::kQuery, [&] {
        // Sets or clears a bit only; the store and its dirty flag stay untouched. Values come
        // through the getters, so an absent key puts its absent value into the bit.
        auto mirror = [&](EProdOption option, bool value) {
            m_flags.SetBit(static_cast<uint32_t>(option), value);
        };
        mirror(EProdOption::UseLocalOptions, GetUseLocalOptions());
        if (GetUseIgnoreRegex()) {
            // Unlike `mirror`, this setter changes the stored text as well as the bit and marks
            // the store dirty. A store read with both options on thus ends with `IgnoreWhiteSpace`
            // stored as "0".
            SetIgnoreWhiteSpace(false);  // a regex says itself which blanks it skips
        } else {
            mirror(EProdOption::IgnoreWhiteSpace, GetIgnoreWhiteSpace());
        }
        mirror(EProdOption::CaseSensitive, GetCaseSensitive());
        mirror(EProdOption::Separated, GetSeparated());
        mirror(EProdOption::Neatless, GetNeatless());
        mirror(EProdOption::CommentToCode, GetCommentToCode());
        mirror(EProdOption::CopyCode, GetCopyCode());
        mirror(EProdOption::CreateInterface, GetCreateInterface());
        mirror(EProdOption::Interpretable, GetInterpretable());
        mirror(EProdOption::Exportable, GetExportable());
        mirror(EProdOption::UseIgnoreRegex, GetUseIgnoreRegex());
        mirror(EProdOption::GlobalLiteralScanner, GetUseGlobalLiteralScanner());
        mirror(EProdOption::GlobalRegexScanner, GetUseGlobalRegexScanner());
        mirror(EProdOption::IsNullableWarning, GetIsNullableWarning());
        mirror(EProdOption::StartSuccNullableWarning, GetStartSuccNullableWarning());
        mirror(EProdOption::PossibleAttrMismatchWarning, GetPossibleAttrMismatchWarning());
        mirror(EProdOption::InclusionOverlapWarning, GetInclusionOverlapWarning());
        mirror(EProdOption::LookAheadOverlapWarning, GetLookAheadOverlapWarning());
        mirror(EProdOption::SubParserOverlapWarning, GetSubParserOverlapWarning());
        mirror(EProdOption::StateParamRequired, GetStateParamRequired());
        mirror(EProdOption::TestAllLiterals, GetTestAllLiterals());
    });
}

void COptionsProd::SetInterpretable(bool value)
{
    Traced("COptionsProd::SetInterpretable", trace::kMethod,
           [&] { SetBoolOption(EProdOption::Interpretable, value); });
}

void COptionsProd::SetExportable(bool value)
{
    Traced("COptionsProd::SetExportable", trace::kMethod,
           [&] { SetBoolOption(EProdOption::Exportable, value); });
}

// Changes neither options nor flags here; the call is only traced.
void COptionsProd::DispatchGlobalOptions()
{
    Traced("COptionsProd::DispatchGlobalOptions", trace::kMethod, [] {});
}

// The plain accessors of the boolean options: one getter and (mostly) one
// setter per key, traced under their own names.
#define KIV_PROD_GETTER(Getter, Option, Level)                             \
    bool COptionsProd::Getter() const                                      \
    {                                                                      \
        return Traced("COptionsProd::" #Getter, Level,                     \
                      [&] { return GetBoolOption(EProdOption::Option); }); \
    }
// `Option` is pasted behind `EProdOption::` and must be an enumerator, while the method's name is
// free and also becomes the trace text. `SetCaseSensitive(false)`, for example, stores "0" under
// "CaseSensitive" and clears that bit.
#define KIV_PROD_SETTER(Setter, Option, Level)                      \
    void COptionsProd::Setter(bool value)                           \
    {                                                               \
        Traced("COptionsProd::" #Setter, Level,                     \
               [&] { SetBoolOption(EProdOption::Option, value); }); \
    }

// `Interpretable`, `Exportable` and `UseIgnoreRegex` get only a getter from this list because
// their setters are written out as functions; a macro line for them would define the setter twice.
// `StateParamRequired` and `CopyCode` have a getter alone.
KIV_PROD_GETTER(GetUseLocalOptions, UseLocalOptions, trace::kQuery)
KIV_PROD_SETTER(SetUseLocalOptions, UseLocalOptions, trace::kQuery)
KIV_PROD_GETTER(GetIgnoreWhiteSpace, IgnoreWhiteSpace, trace::kMethod)
KIV_PROD_SETTER(SetIgnoreWhiteSpace, IgnoreWhiteSpace, trace::kMethod)
KIV_PROD_GETTER(GetCaseSensitive, CaseSensitive, trace::kMethod)
KIV_PROD_SETTER(SetCaseSensitive, CaseSensitive, trace::kMethod)
KIV_PROD_GETTER(GetSeparated, Separated, trace::kMethod)
KIV_PROD_SETTER(SetSeparated, Separated, trace::kMethod)
KIV_PROD_GETTER(GetNeatless, Neatless, trace::kMethod)
KIV_PROD_SETTER(SetNeatless, Neatless, trace::kMethod)
KIV_PROD_GETTER(GetCommentToCode, CommentToCode, trace::kQuery)
KIV_PROD_SETTER(SetCommentToCode, CommentToCode, trace::kQuery)
KIV_PROD_GETTER(GetInterpretable, Interpretable, trace::kMethod)
KIV_PROD_GETTER(GetExportable, Exportable, trace::kMethod)
KIV_PROD_GETTER(GetUseIgnoreRegex, UseIgnoreRegex, trace::kMethod)
KIV_PROD_GETTER(GetUseGlobalLiteralScanner, GlobalLiteralScanner, trace::kMethod)
KIV_PROD_SETTER(SetUseGlobalLiteralScanner, GlobalLiteralScanner, trace::kMethod)
KIV_PROD_GETTER(GetUseGlobalRegexScanner, GlobalRegexScanner, trace::kMethod)
KIV_PROD_SETTER(SetUseGlobalRegexScanner, GlobalRegexScanner, trace::kMethod)
KIV_PROD_GETTER(GetIsNullableWarning, IsNullableWarning, trace::kMethod)
KIV_PROD_SETTER(SetIsNullableWarning, IsNullableWarning, trace::kMethod)
KIV_PROD_GETTER(GetStartSuccNullableWarning, StartSuccNullableWarning, trace::kMethod)
KIV_PROD_SETTER(SetStartSuccNullableWarning, StartSuccNullableWarning, trace::kMethod)
KIV_PROD_GETTER(GetCreateInterface, CreateInterface, trace::kQuery)
KIV_PROD_SETTER(SetCreateInterface, CreateInterface, trace::kQuery)
KIV_PROD_GETTER(GetStateParamRequired, StateParamRequired, trace::kMethod)
KIV_PROD_GETTER(GetCopyCode, CopyCode, trace::kQuery)
KIV_PROD_GETTER(GetTestAllLiterals, TestAllLiterals, trace::kMethod)
KIV_PROD_SETTER(SetTestAllLiterals, TestAllLiterals, trace::kMethod)
KIV_PROD_GETTER(GetPossibleAttrMismatchWarning, PossibleAttrMismatchWarning, trace::kMethod)
KIV_PROD_SETTER(SetPossibleAttrMismatchWarning, PossibleAttrMismatchWarning, trace::kMethod)
KIV_PROD_GETTER(GetInclusionOverlapWarning, InclusionOverlapWarning, trace::kMethod)
KIV_PROD_SETTER(SetInclusionOverlapWarning, InclusionOverlapWarning, trace::kMethod)
KIV_PROD_GETTER(GetLookAheadOverlapWarning, LookAheadOverlapWarning, trace::kMethod)
KIV_PROD_SETTER(SetLookAheadOverlapWarning, LookAheadOverlapWarning, trace::kMethod)
KIV_PROD_GETTER(GetSubParserOverlapWarning, SubParserOverlapWarning, trace::kMethod)
KIV_PROD_SETTER(SetSubParserOverlapWarning, SubParserOverlapWarning, trace::kMethod)
KIV_PROD_GETTER(GetTestAllLiteralsAlways, TestAllLiteralsAlways, trace::kMethod)
KIV_PROD_SETTER(SetTestAllLiteralsAlways, TestAllLiteralsAlways, trace::kMethod)
KIV_PROD_GETTER(GetTestAllRegexsAlways, TestAllRegexsAlways, trace::kMethod)
KIV_PROD_SETTER(SetTestAllRegexsAlways, TestAllRegexsAlways, trace::kMethod)

#undef KIV_PROD_GETTER
#undef KIV_PROD_SETTER

void COptionsProd::SetUseIgnoreRegex(bool value)
{
    // Keeps the rule that `SetFlags` applies after a read: a regex in use switches
    // `IgnoreWhiteSpace` off. Passing false does not switch it on again, so the caller has to do
    // that.
    Traced("COptionsProd::SetUseIgnoreRegex", trace::kMethod, [&] {
        SetBoolOption(EProdOption::UseIgnoreRegex, value);
        if (value) SetIgnoreWhiteSpace(false);
    });
}

// The text passes through the trimming of `SetFromString`, so real tabs, line ends or blanks at
// its ends are lost; written as escapes they survive. When `UseIgnoreRegex` is on, the same key
// holds the regex.
void COptionsProd::SetIgnoreCharsToOptions(const std::string& chars)
{
    Traced("COptionsProd::SetIgnoreCharsToOptions", trace::kMethod,
           [&] { SetFromString(GetName(), kIgnoreCharsKey, chars, std::string()); });
}

std::string COptionsProd::GetIgnoreChars() const
{
    return Traced("COptionsProd::GetIgnoreChars", trace::kMethod, [&] {
        const std::string section = GetName();
        // The explicit `std::string` gives this return the same type as the others, which the
        // lambda needs to deduce its result.
        if (!Exists(section, kIgnoreCharsKey)) return std::string(kAbsentIgnoreChars);
        std::string chars = GetAsString(section, kIgnoreCharsKey);
        // As a regex the text is handed out exactly as stored; expanding escapes or adding a blank
        // would alter the pattern.
        if (GetUseIgnoreRegex()) return chars;
        utl::ExpandEscapes(chars);
        // Makes up for the blank that trimming removed. Stored `\t` gives a tab and a blank with
        // the option on, and the tab alone with it off.
        if (GetIgnoreWhiteSpace()) chars += ' ';
        return chars;
    });
}

// Answers a regex in either mode: the stored one as it is, or a character class built from the
// ignore characters. With the defaults that is `[` tab, line feed, carriage return, blank `]*`,
// which also matches the empty text, so nothing need be skipped.
std::string COptionsProd::GetIgnoreRegex() const
{
    return Traced("COptionsProd::GetIgnoreRegex", trace::kMethod, [&] {
        if (GetUseIgnoreRegex()) return GetIgnoreChars();
        return "[" + GetIgnoreChars() + "]*";
    });
}

std::string COptionsProd::GetInclusionProd() const
{
    return Traced("COptionsProd::GetInclusionProd", trace::kQuery, [&] {
        const std::string section = GetName();
        // Checks first, since `GetAsString` would throw for a store in which no inclusion
        // production was ever set.
        if (!Exists(section, kInclusionProdKey)) return std::string();
        return GetAsString(section, kInclusionProdKey);
    });
}

// An empty name keeps the key with an empty text rather than removing it. Blanks around the name
// are trimmed.
void COptionsProd::SetInclusionProd(const std::string& production)
{
    Traced("COptionsProd::SetInclusionProd", trace::kQuery,
           [&] { SetFromString(GetName(), kInclusionProdKey, production, std::string()); });
}
