#include "persistence/optionsenv.h"

#include "foundation/trace.h"

namespace {
constexpr char kPathSection[] = "PATH";
constexpr char kProjectsKey[] = "Projects";

struct SDefault {
    const char* section;
    const char* key;
    const char* value;
};

// The defaults in the order they are stored.
constexpr SDefault kDefaults[] = {
    {"CONFIG", "Language", "English"},
    {"EXTENSIONS", "ComponentSupport_Extension", "pas"},
    {"EXTENSIONS", "Cpp_Header_Extension", "h"},
    {"EXTENSIONS", "Cpp_Source_Extension", "cpp"},
    {"FRAMES", "Cpp_ParserHeader", "mvparser_h.frm"},
    {"FRAMES", "Cpp_ParserSource", "mvparser_c.frm"},
    {"FRAMES", "Cpp_MainSource", "mvmain_c.frm"},
    {"FRAMES", "ComponentSupport", "enums.frm"},
};
}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then path, as the environment is made
COptionsEnv::COptionsEnv(const std::string& name, const std::string& programPath)
    : COptions(name), m_programPath(programPath)
{
    Traced("COptionsEnv::COptionsEnv", trace::kMethod, [&] { COptionsEnv::SetDefaults(); });
}

COptionsEnv::~COptionsEnv()
{
    Traced("COptionsEnv::~COptionsEnv", trace::kMethod, [] {});
}

void COptionsEnv::SetDefaults()
{
    Traced("COptionsEnv::SetDefaults", trace::kQuery, [&] {
        for (const SDefault& entry : kDefaults) {
            SetFromString(entry.section, entry.key, entry.value, std::string());
        }
    });
}

std::string COptionsEnv::GetProjectPath() const
{
    return Traced("COptionsEnv::GetProjectPath", trace::kQuery, [&] {
        // Nothing in the engine stores this section: its absence means "no
        // folder given", not a broken store.
        if (!HasSection(kPathSection)) return std::string();
        return GetAsString(kPathSection, kProjectsKey);
    });
}
