// `CMVApplData`: the project database, everything a project file holds, kept
// in memory for one application object: the tokens, the heads of the
// productions (with their rule texts; graphs are built when compiling), the
// script elements and test scripts, and three option objects (token, project
// and environment options). Loading a project starts here: see `SerRead` in
// project/mvappldata.cpp for the layout of a project file and the repairs
// made while reading it.
// Invariants: names are keys ordered by `utl::CFOCmpName`, exact and
// case-sensitive; after reading, every production is keyed by its own name;
// the three option objects exist from construction to destruction at fixed
// addresses (reading exchanges the project options' contents, not the
// object); a failed read leaves the four maps empty.
// Ownership: the database owns every map value and the option objects. The
// compile store may add tokens (`InsertToken`), which then belong here too.
// Not a writer of project files: `SerWrite` only fixes the format.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/utltext.h"
#include "persistence/appldatabase.h"
#include "project/tokenregex.h"

class CElementScript;
class CMVRegexOptions;
class COptionsEnv;
class COptionsProject;
class COptionsProjectGlobal;
class CProduction_LINK;
class CTestScript;
class CToken;

class CMVApplData : public CApplDatabase {
public:
    static constexpr char kClassName[] = "CMVApplData";
    static constexpr int16_t kClassVersion = 4;
    // The names of the three option objects.
    static constexpr char kTokenOptionsName[] = "TokenOptions";
    static constexpr char kProjectOptionsName[] = "ProjectOptions";
    static constexpr char kEnvironmentOptionsName[] = "EnvironmentOptions";

    using ProductionMap = std::map<std::string, CProduction_LINK*, utl::CFOCmpName>;
    // The regular-expression computation walks this very map.
    using TokenMap = ::TokenMap;
    using ElementMap = std::map<std::string, CElementScript*, utl::CFOCmpName>;
    using TestScriptMap = std::map<std::string, CTestScript*, utl::CFOCmpName>;

    // Empty maps, fresh option objects; `programPath` is the host program's
    // path, kept by the environment options.
    explicit CMVApplData(const std::string& programPath);
    CMVApplData(const CMVApplData&) = delete;
    CMVApplData& operator=(const CMVApplData&) = delete;
    ~CMVApplData() override;

    // Adds a project file's contents to the maps and takes its options; on
    // any failure the maps are left empty and a `CWhatError` says why.
    void SerRead(CSerReader& reader) override;
    // The same layout; converts the productions' texts to CR LF line ends.
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    // Empties the four maps; with `keepObjects` false their objects are
    // deleted first. Options and version records stay.
    void Clear(bool keepObjects);
    // The token and project options take their defaults.
    void Init();
    bool IsEmpty() const;

    ProductionMap::const_iterator GetProductionsBegin() const { return m_productions.begin(); }
    ProductionMap::const_iterator GetProductionsEnd() const { return m_productions.end(); }
    ProductionMap::iterator GetProductionsBegin() { return m_productions.begin(); }
    ProductionMap::iterator GetProductionsEnd() { return m_productions.end(); }
    ElementMap::const_iterator GetElementsBegin() const { return m_elements.begin(); }
    ElementMap::const_iterator GetElementsEnd() const { return m_elements.end(); }
    ElementMap::iterator GetElementsBegin() { return m_elements.begin(); }
    ElementMap::iterator GetElementsEnd() { return m_elements.end(); }
    TokenMap::iterator GetTokensBegin() { return m_tokens.begin(); }
    TokenMap::iterator GetTokensEnd() { return m_tokens.end(); }

    // Each null when the name is not a key.
    CToken* FindToken(const std::string& name) const;
    // The first token in name order that stands for the literal `text`.
    CToken* FindTokenToText(const std::string& text, bool caseSensitive) const;
    CProduction_LINK* FindProduction(const std::string& name) const;
    CElementScript* FindElement(const std::string& name) const;
    // Stores `token` under its name and owns it from then on. False (and the
    // caller keeps the token) for an empty name, or for a name already
    // present unless `replace`, which deletes the token stored before.
    bool InsertToken(CToken* token, bool replace);
    // The test script stored under `name`, or null.
    CTestScript* FindTestScript(const std::string& name) const;

    std::string GetProjectName() const;
    // The project options' folder, or the environment's projects folder
    // when that is empty.
    std::string GetProjectPath() const;
    COptionsProjectGlobal* GetProjectOptions() const;
    CMVRegexOptions* GetTokenOptions() const;
    COptionsEnv* GetEnvironmentOptions() const;

    // The program version: its record's, or the engine's own when none is held.
    int32_t GetProductVersionMajor() const;
    int32_t GetProductVersionMinor() const;
    int32_t GetProductVersionRelease() const;
    std::string GetProgramVersionString() const;
    // The project version; each throws "Unknown project version" without a record.
    int32_t GetProjectVersionMajor() const;
    int32_t GetProjectVersionMinor() const;
    int32_t GetProjectVersionRelease() const;
    // "???" without a project version record.
    std::string GetProjectVersionString() const;
    // Whether the program (project) version is greater than the given one.
    bool ProgramIsNewerThanVersion(int32_t major, int32_t minor, int32_t release) const;
    bool ProjectIsNewerThanVersion(int32_t major, int32_t minor, int32_t release) const;
    bool ProjectIsNewerThanProgram() const;

    void SetIsCommandlineProgram(bool value);
    bool IsCommandlineProgram() const;

    // Migrates and removes the obsolete keys of section "ProjectOptions".
    static void EraseObsoleteOptions(COptionsProject& options);

private:
    // Steps of `SerRead`.
    std::unique_ptr<COptionsProject> ReadContents(CSerReader& reader);
    void RekeyProductions();
    void TakeOptions(std::unique_ptr<COptionsProject> read);
    void ConvertLineEnds() const;
    // The text of a read error caused by `cause`.
    std::string ReadErrorText(const std::string& cause) const;

    ProductionMap m_productions;  // owned heads, keyed by their names after reading
    TokenMap m_tokens;            // owned tokens
    ElementMap m_elements;        // owned script elements
    TestScriptMap m_testScripts;  // owned test scripts
    // The option objects: made by the constructor, deleted by the destructor only.
    std::unique_ptr<CMVRegexOptions> m_tokenOptions;          // "TokenOptions"
    std::unique_ptr<COptionsProjectGlobal> m_projectOptions;  // "ProjectOptions"
    std::unique_ptr<COptionsEnv> m_environmentOptions;        // "EnvironmentOptions"
    bool m_isCommandlineProgram = false;                      // the host is a command-line program
};
