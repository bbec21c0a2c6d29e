// Loading a project, the first pipeline of the engine:
//
//   project file --CSerReaderBinary--> CMVApplData::SerRead
//     1. header: database name and the version record of the writing program
//        (becomes the project version);
//     2. one 4-byte flag, read and not used;
//     3. the maps (each a count, then key and object reference per entry):
//        tokens, for a 1.2.3 file a second map of literal tokens merged into
//        the tokens, productions (heads with their texts), script elements,
//        test scripts; then the project options as one object reference;
//     4. productions are re-keyed under their own names;
//        the version is checked: a project newer than the program is refused;
//     5. the options read are migrated to the current keys and exchanged
//        with the database's project options, which hand the notation
//        parsers their defaults;
//     6. production texts get CR LF line ends.
// Every object comes from the class factories by class name; the reader owns
// it until a map or the options adopt it, so a damaged file can neither share
// nor mistype an object. The application then computes the tokens' regular
// expressions and compiles (see the compiler driver).
#include "project/mvappldata.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/applrestexts.h"
#include "foundation/trace.h"
#include "foundation/utlformat.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/classfactory.h"
#include "persistence/engineversion.h"
#include "persistence/mvregexoptions.h"
#include "persistence/optionsenv.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"
#include "persistence/versioninfo.h"
#include "project/elementscript.h"
#include "project/testscript.h"
#include "project/token.h"
#include "project/tokenliteral.h"

namespace {

// `CApplrestexts` ids.
constexpr int kReadErrorText = 20;
constexpr int kUnknownVersionText = 23;
constexpr int kObsoleteProgramText = 28;
constexpr int kOutOfDateText = 46;

// The engine's own version, the program version when no record is held.
constexpr int32_t kProgramMajor = engine_version::kMajor;
constexpr int32_t kProgramMinor = engine_version::kMinor;
constexpr int32_t kProgramRelease = engine_version::kRelease;
// What stands for a project version when the project has none.
constexpr const char* kUnknownVersionString = "???";

// The only version whose files hold a separate map of literal tokens.
constexpr int32_t kLiteralMapMajor = 1;
constexpr int32_t kLiteralMapMinor = 2;
constexpr int32_t kLiteralMapRelease = 3;
// Files up to this version knew neither the look-ahead token buffer nor the
// no-fail alternative of SKIP: both read as off.
constexpr int32_t kLastWithoutLookAheadMajor = 1;
constexpr int32_t kLastWithoutLookAheadMinor = 5;
constexpr int32_t kLastWithoutLookAheadRelease = 0;

// What the writer puts into the flag no reader uses.
constexpr int32_t kUnusedFlag = 0;

constexpr const char* kSection = COptionsProject::kProjectSection;

struct SVersion {
    int32_t major, minor, release;
};

// Version a is greater than version b, component by component.
bool IsNewer(const SVersion& a, const SVersion& b)
{
    if (a.major != b.major) return a.major > b.major;
    if (a.minor != b.minor) return a.minor > b.minor;
    return a.release > b.release;
}

std::string VersionString(const SVersion& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.release);
}

// A map read beside the database's own maps, owning its values until they
// are taken out (set to null).
template <class Map>
struct SOwnedMap {
    Map map;
    SOwnedMap() = default;
    SOwnedMap(const SOwnedMap&) = delete;
    SOwnedMap& operator=(const SOwnedMap&) = delete;
    ~SOwnedMap()
    {
        for (auto& entry : map) delete entry.second;
    }
};

template <class Map>
void DeleteValues(Map& map)
{
    for (auto& entry : map) {
        delete entry.second;
        entry.second = nullptr;
    }
}

// The project version record, which the project version queries require.
const CVersionInfo& RequireProjectVersion(const CVersionInfo* record)
{
    if (record == nullptr) throw CWhatError(GetResString<CApplrestexts>(kUnknownVersionText));
    return *record;
}

// Puts CR LF line ends into one production's text.
struct CFO_LfToCrLf {
    void operator()(const std::pair<const std::string, CProduction_LINK*>& entry) const
    {
        const std::string text = entry.second->GetText();
        if (utl::HasUnixLineBreak(text)) entry.second->SetText(utl::LfToCrLf(text));
    }
};

}  // namespace

CMVApplData::CMVApplData(const std::string& programPath)
{
    Traced("CMVApplData::CMVApplData", trace::kMethod, [&] {
        m_tokenOptions = std::make_unique<CMVRegexOptions>(kTokenOptionsName);
        m_projectOptions = std::make_unique<COptionsProjectGlobal>(kProjectOptionsName);
        m_environmentOptions = std::make_unique<COptionsEnv>(kEnvironmentOptionsName, programPath);
    });
}

CMVApplData::~CMVApplData()
{
    Traced("CMVApplData::~CMVApplData", trace::kMethod, [&] {
        m_tokenOptions.reset();
        m_projectOptions.reset();
        m_environmentOptions.reset();
        Clear(/*keepObjects=*/false);
    });
}

void CMVApplData::Clear(bool keepObjects)
{
    Traced("CMVApplData::Clear", trace::kMethod, [&] {
        if (!keepObjects) {
            DeleteValues(m_productions);
            DeleteValues(m_tokens);
            DeleteValues(m_elements);
            DeleteValues(m_testScripts);
        }
        m_productions.clear();
        m_tokens.clear();
        m_elements.clear();
        m_testScripts.clear();
    });
}

void CMVApplData::Init()
{
    Traced("CMVApplData::Init", trace::kMethod, [&] {
        m_tokenOptions->SetDefaults();
        m_projectOptions->SetDefaults();
    });
}

bool CMVApplData::IsEmpty() const
{
    return Traced("CMVApplData::IsEmpty", trace::kAccessor, [&] {
        return m_productions.empty() && m_tokens.empty() && m_elements.empty() &&
               m_testScripts.empty();
    });
}

CToken* CMVApplData::FindToken(const std::string& name) const
{
    return Traced("CMVApplData::FindToken", trace::kStep, [&]() -> CToken* {
        auto it = m_tokens.find(name);
        return it == m_tokens.end() ? nullptr : it->second;
    });
}

CToken* CMVApplData::FindTokenToText(const std::string& text, bool caseSensitive) const
{
    return Traced("CMVApplData::FindTokenToText", trace::kStep, [&]() -> CToken* {
        auto it =
            std::find_if(m_tokens.begin(), m_tokens.end(), CFOFindLiteralText(text, caseSensitive));
        return it == m_tokens.end() ? nullptr : it->second;
    });
}

CProduction_LINK* CMVApplData::FindProduction(const std::string& name) const
{
    return Traced("CMVApplData::FindProduction", trace::kStep, [&]() -> CProduction_LINK* {
        auto it = m_productions.find(name);
        return it == m_productions.end() ? nullptr : it->second;
    });
}

CElementScript* CMVApplData::FindElement(const std::string& name) const
{
    return Traced("CMVApplData::FindElement", trace::kStep, [&]() -> CElementScript* {
        auto it = m_elements.find(name);
        return it == m_elements.end() ? nullptr : it->second;
    });
}

CTestScript* CMVApplData::FindTestScript(const std::string& name) const
{
    return Traced("CMVApplData::FindTestScript", trace::kStep, [&]() -> CTestScript* {
        auto it = m_testScripts.find(name);
        return it == m_testScripts.end() ? nullptr : it->second;
    });
}

bool CMVApplData::InsertToken(CToken* token, bool replace)
{
    return Traced("CMVApplData::InsertToken", trace::kStep, [&] {
        const std::string name = token->GetName();
        if (name.empty()) return false;
        auto it = m_tokens.find(name);
        if (it == m_tokens.end()) {
            m_tokens.emplace(name, token);
            return true;
        }
        if (!replace) return false;
        if (it->second != token) {
            delete it->second;
            it->second = token;
        }
        return true;
    });
}

std::string CMVApplData::GetProjectName() const
{
    return Traced("CMVApplData::GetProjectName", trace::kQuery,
                  [&] { return m_projectOptions->GetProjectName(); });
}

std::string CMVApplData::GetProjectPath() const
{
    return Traced("CMVApplData::GetProjectPath", trace::kQuery, [&] {
        std::string path = m_projectOptions->GetProjectPath();
        if (path.empty()) path = m_environmentOptions->GetProjectPath();
        return path;
    });
}

COptionsProjectGlobal* CMVApplData::GetProjectOptions() const
{
    return Traced("CMVApplData::GetProjectOptions", trace::kTopLevel,
                  [&] { return m_projectOptions.get(); });
}

CMVRegexOptions* CMVApplData::GetTokenOptions() const
{
    return Traced("CMVApplData::GetTokenOptions", trace::kMethod,
                  [&] { return m_tokenOptions.get(); });
}

COptionsEnv* CMVApplData::GetEnvironmentOptions() const
{
    return Traced("CMVApplData::GetEnvironmentOptions", trace::kMethod,
                  [&] { return m_environmentOptions.get(); });
}

int32_t CMVApplData::GetProductVersionMajor() const
{
    return Traced("CMVApplData::GetProductVersionMajor", trace::kMethod, [&] {
        const CVersionInfo* record = GetProgramVersionInfo();
        return record ? record->GetMajor() : kProgramMajor;
    });
}

int32_t CMVApplData::GetProductVersionMinor() const
{
    return Traced("CMVApplData::GetProductVersionMinor", trace::kMethod, [&] {
        const CVersionInfo* record = GetProgramVersionInfo();
        return record ? record->GetMinor() : kProgramMinor;
    });
}

int32_t CMVApplData::GetProductVersionRelease() const
{
    return Traced("CMVApplData::GetProductVersionRelease", trace::kMethod, [&] {
        const CVersionInfo* record = GetProgramVersionInfo();
        return record ? record->GetRelease() : kProgramRelease;
    });
}

std::string CMVApplData::GetProgramVersionString() const
{
    return Traced("CMVApplData::GetProgramVersionString", trace::kMethod, [&] {
        return VersionString(
            {GetProductVersionMajor(), GetProductVersionMinor(), GetProductVersionRelease()});
    });
}

int32_t CMVApplData::GetProjectVersionMajor() const
{
    return Traced("CMVApplData::GetProjectVersionMajor", trace::kMethod,
                  [&] { return RequireProjectVersion(GetProjectVersionInfo()).GetMajor(); });
}

int32_t CMVApplData::GetProjectVersionMinor() const
{
    return Traced("CMVApplData::GetProjectVersionMinor", trace::kMethod,
                  [&] { return RequireProjectVersion(GetProjectVersionInfo()).GetMinor(); });
}

int32_t CMVApplData::GetProjectVersionRelease() const
{
    return Traced("CMVApplData::GetProjectVersionRelease", trace::kMethod,
                  [&] { return RequireProjectVersion(GetProjectVersionInfo()).GetRelease(); });
}

std::string CMVApplData::GetProjectVersionString() const
{
    return Traced("CMVApplData::GetProjectVersionString", trace::kMethod, [&]() -> std::string {
        if (GetProjectVersionInfo() == nullptr) return kUnknownVersionString;
        return VersionString(
            {GetProjectVersionMajor(), GetProjectVersionMinor(), GetProjectVersionRelease()});
    });
}

bool CMVApplData::ProgramIsNewerThanVersion(int32_t major, int32_t minor, int32_t release) const
{
    return Traced("CMVApplData::ProgramIsNewerThanVersion", trace::kMethod, [&] {
        return IsNewer(
            {GetProductVersionMajor(), GetProductVersionMinor(), GetProductVersionRelease()},
            {major, minor, release});
    });
}

bool CMVApplData::ProjectIsNewerThanVersion(int32_t major, int32_t minor, int32_t release) const
{
    return Traced("CMVApplData::ProjectIsNewerThanVersion", trace::kMethod, [&] {
        return IsNewer(
            {GetProjectVersionMajor(), GetProjectVersionMinor(), GetProjectVersionRelease()},
            {major, minor, release});
    });
}

bool CMVApplData::ProjectIsNewerThanProgram() const
{
    return Traced("CMVApplData::ProjectIsNewerThanProgram", trace::kMethod, [&] {
        return ProjectIsNewerThanVersion(GetProductVersionMajor(), GetProductVersionMinor(),
                                         GetProductVersionRelease());
    });
}

void CMVApplData::SetIsCommandlineProgram(bool value)
{
    Traced("CMVApplData::SetIsCommandlineProgram", trace::kMethod,
           [&] { m_isCommandlineProgram = value; });
}

bool CMVApplData::IsCommandlineProgram() const
{
    return Traced("CMVApplData::IsCommandlineProgram", trace::kMethod,
                  [&] { return m_isCommandlineProgram; });
}

// ---- reading ------------------------------------------------------------------

void CMVApplData::SerRead(CSerReader& reader)
{
    Traced("CMVApplData::SerRead", trace::kMethod, [&] {
        // A database that failed to read holds nothing a compilation could
        // pick up half-read; the version record read stays for the message.
        try {
            std::unique_ptr<COptionsProject> read;
            try {
                read = ReadContents(reader);
                RekeyProductions();
            } catch (const CWhatError& e) {
                throw CWhatError(ReadErrorText(e.what()));
            }
            // Checked before anything of the options is taken, so that a
            // refused project leaves the options and the parsers untouched.
            if (ProjectIsNewerThanProgram()) {
                throw CWhatError(utl::format(GetResString<CApplrestexts>(kOutOfDateText),
                                             GetProjectVersionString(), GetProgramVersionString()));
            }
            if (!read) throw CWhatError(GetResString<CApplrestexts>(kReadErrorText));
            TakeOptions(std::move(read));
            ConvertLineEnds();
        } catch (...) {
            Clear(/*keepObjects=*/false);
            throw;
        }
    });
}

std::unique_ptr<COptionsProject> CMVApplData::ReadContents(CSerReader& reader)
{
    return Traced("CMVApplData::ReadContents", trace::kMethod, [&] {
        CApplDatabase::SerRead(reader);
        int32_t unusedFlag = 0;
        reader >> unusedFlag;
        const bool hasLiteralMap =
            ProjectIsNewerThanVersion(kLiteralMapMajor, kLiteralMapMinor, kLiteralMapRelease - 1) &&
            !ProjectIsNewerThanVersion(kLiteralMapMajor, kLiteralMapMinor, kLiteralMapRelease);
        readContainer(reader, m_tokens);
        SOwnedMap<TokenMap> literals;
        if (hasLiteralMap) readContainer(reader, literals.map);
        readContainer(reader, m_productions);
        readContainer(reader, m_elements);
        readContainer(reader, m_testScripts);
        std::unique_ptr<COptionsProject> read =
            readOwned<COptionsProject>(reader, ENullRef::Allowed);
        // A literal token whose key is a token's key loses to the token and
        // dies with `literals`.
        for (auto& [key, token] : literals.map) {
            if (m_tokens.emplace(key, token).second) token = nullptr;
        }
        return read;
    });
}

void CMVApplData::RekeyProductions()
{
    Traced("CMVApplData::RekeyProductions", trace::kMethod, [&] {
        // All mis-keyed heads leave the map before any is stored again, so
        // that storing one under its name never displaces a head that is
        // itself still waiting to move.
        std::vector<std::unique_ptr<CProduction_LINK>> moving;
        for (auto it = m_productions.begin(); it != m_productions.end();) {
            if (it->first == it->second->GetName()) {
                ++it;
                continue;
            }
            moving.emplace_back(it->second);
            it = m_productions.erase(it);
        }
        for (std::unique_ptr<CProduction_LINK>& head : moving) {
            auto [it, inserted] = m_productions.try_emplace(head->GetName(), head.get());
            if (!inserted) {
                delete it->second;  // displaced: a later head of the same name wins
                it->second = head.get();
            }
            // NOLINTNEXTLINE(bugprone-unused-return-value): the production map owns the head now
            head.release();
        }
    });
}

void CMVApplData::TakeOptions(std::unique_ptr<COptionsProject> read)
{
    Traced("CMVApplData::TakeOptions", trace::kMethod, [&] {
        if (!read->Exists(kSection, "TestAllLiterals")) read->SetTestAllLiterals(false);
        if (!ProjectIsNewerThanVersion(kLastWithoutLookAheadMajor, kLastWithoutLookAheadMinor,
                                       kLastWithoutLookAheadRelease)) {
            read->SetUseLATokenBuffer(false);
            read->SetNoSkipFailAlt(false);
        }
        EraseObsoleteOptions(*read);
        m_projectOptions->swap(*read);
        m_projectOptions->DispatchGlobalOptions();
        // `read` now holds the previous options and is deleted with it.
    });
}

void CMVApplData::EraseObsoleteOptions(COptionsProject& options)
{
    Traced("CMVApplData::EraseObsoleteOptions", trace::kMethod, [&] {
        options.Erase(kSection, "GlobalIgnore");
        // The two old switches said the opposite of the warnings that replace
        // them. The typed setters keep the cached flag word in step.
        if (options.Exists(kSection, "DisableIsNullable")) {
            options.SetIsNullableWarning(!options.GetAsBool(kSection, "DisableIsNullable"));
            options.Erase(kSection, "DisableIsNullable");
        }
        if (options.Exists(kSection, "IsFirstFollow")) {
            options.SetStartSuccNullableWarning(!options.GetAsBool(kSection, "IsFirstFollow"));
            options.Erase(kSection, "IsFirstFollow");
        }
        for (const char* key : {"ProjectName", "ProjectPath", "ReadEnums", "WriteEnums",
                                "DOMRootName", "WriteDOMDeclaration", "SkipOther"}) {
            options.Erase(kSection, key);
        }
    });
}

void CMVApplData::ConvertLineEnds() const
{
    Traced("CMVApplData::ConvertLineEnds", trace::kMethod,
           [&] { std::for_each(m_productions.begin(), m_productions.end(), CFO_LfToCrLf()); });
}

std::string CMVApplData::ReadErrorText(const std::string& cause) const
{
    std::string text = GetResString<CApplrestexts>(kReadErrorText);
    if (GetProjectVersionInfo() != nullptr) {
        text +=
            GetResString<CApplrestexts>(kObsoleteProgramText) + GetProjectVersionString() + "\n";
    }
    return text + cause;
}

// ---- writing ------------------------------------------------------------------

void CMVApplData::SerWrite(CSerWriter& writer) const
{
    Traced("CMVApplData::SerWrite", trace::kMethod, [&] {
        CApplDatabase::SerWrite(writer);
        ConvertLineEnds();
        writer << kUnusedFlag;
        writeContainer(writer, m_tokens);
        const bool literalMapVersion = GetProductVersionMajor() == kLiteralMapMajor &&
                                       GetProductVersionMinor() == kLiteralMapMinor &&
                                       GetProductVersionRelease() == kLiteralMapRelease;
        if (literalMapVersion) writeContainer(writer, TokenMap());
        writeContainer(writer, m_productions);
        writeContainer(writer, m_elements);
        writeContainer(writer, m_testScripts);
        writer.writeObject(static_cast<const CSerObject*>(m_projectOptions.get()));
    });
}
