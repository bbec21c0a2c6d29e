// Fuzz target: a whole project-file stream through the binary object reader,
// laid out as a project database stores itself: the header (name and version
// record), the 4-byte flag, the token maps ("CToken"; the extra literal-token
// map only in version 1.2.3 files), the production, element and test-script
// maps (as their common element class until their own classes are read
// here) and the project options; then what was read is queried.
//
// The reader answers malformed input with `CObjectEx` and its other
// `CWhatError`s; those are expected. Anything else escaping, a crash, a leak
// or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/whaterror.h"
#include "persistence/appldatabase.h"
#include "persistence/functionscript.h"
#include "persistence/optionsproject.h"
#include "persistence/serreaderbinary.h"
#include "persistence/versioninfo.h"
#include "project/token.h"

namespace {

// Owns the elements of one map, as the database's maps do.
template <class T>
struct SElementMap {
    std::map<std::string, T*> elements;
    SElementMap() = default;
    SElementMap(const SElementMap&) = delete;
    SElementMap& operator=(const SElementMap&) = delete;
    ~SElementMap()
    {
        for (auto& entry : elements) delete entry.second;
    }
};

bool IsVersion123(const CVersionInfo* version)
{
    return version != nullptr && version->GetMajor() == 1 && version->GetMinor() == 2 &&
           version->GetRelease() == 3;
}

void QueryOptions(const COptionsProject& options)
{
    (void)options.GetOptionsULong();
    (void)options.GetProjectName();
    (void)options.GetMaxStackSize();
    (void)options.GetMaxLAStackSize();
    (void)options.GetSourceEncoding();
    (void)options.GetTargetEncoding();
    (void)options.GetSourceOpenMode();
    (void)options.GetTargetOpenMode();
    (void)options.GetDOMRootLabel();
    (void)options.GetDOMDefaultLabel();
    (void)options.GetDOMEncoding();
    (void)options.GetDOMPrettyPrint();
    (void)options.UsePreprocessor();
    (void)options.GetPreprocessorProjectName();
    (void)options.GetAsInt("ProjectOptions", "IndentDelta");
    (void)options.GetAsBool("ProjectOptions", "TestAllLiterals");
    (void)options.Exists("ProjectOptions", "GlobalIgnore");
}

void ReadProject(std::istream& in)
{
    CSerReaderBinary reader(in);
    CApplDatabase database;
    database.SerRead(reader);
    (void)reader.readInt();  // the flag
    SElementMap<CToken> tokens, literalTokens;
    SElementMap<CFunctionScript> productions, elements, testScripts;
    readContainer(reader, tokens.elements);
    if (IsVersion123(database.GetProjectVersionInfo()))
        readContainer(reader, literalTokens.elements);
    readContainer(reader, productions.elements);
    readContainer(reader, elements.elements);
    readContainer(reader, testScripts.elements);
    const std::unique_ptr<COptionsProject> options =
        readOwned<COptionsProject>(reader, ENullRef::Allowed);
    if (options) QueryOptions(*options);
    for (const auto& entry : tokens.elements) (void)entry.second->GetText();
    for (const auto* map : {&productions, &elements, &testScripts})
        for (const auto& entry : map->elements) (void)entry.second->GetName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    try {
        ReadProject(in);
    } catch (const CWhatError&) {
    }
    return 0;
}
