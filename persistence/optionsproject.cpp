#include "persistence/optionsproject.h"

#include "foundation/trace.h"
#include "foundation/utlfilesystem.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<COptionsProject> g_optionsProjectFactory;

constexpr const char* kSection = COptionsProject::kProjectSection;

constexpr char kDefaultMaxStackSize[] = "100";
constexpr char kDefaultMaxLAStackSize[] = "10";
constexpr char kDefaultPluginType[] = "CMV_ParseStatePlugin";
constexpr char kIndentTab[] = "tab";
constexpr char kIndentBlanks[] = "ws";
constexpr int32_t kMinIndentDelta = 0;
constexpr int32_t kMaxIndentDelta = 10;
constexpr int32_t kDefaultIndentDelta = 2;
// The encodings and open modes are switches: 1 (UTF-8, binary) or 0.
constexpr int32_t kSwitchOn = 1;
constexpr int32_t kSwitchOff = 0;
constexpr int32_t kDefaultOpenMode = kSwitchOn;

// Keys of generated-code paths that older projects stored and defaults remove.
constexpr const char* kObsoleteKeys[] = {"ComponentSupport", "Cpp_PrjParserHeader",
                                         "Cpp_PrjParserSource", "Cpp_PrjMainSource"};

std::string TextOr(const COptions& options, const std::string& section, const char* key,
                   const char* absent)
{
    return options.Exists(section, key) ? options.GetAsString(section, key) : absent;
}

bool BoolOr(const COptions& options, const std::string& section, const char* key, bool absent)
{
    return options.Exists(section, key) ? options.GetAsBool(section, key) : absent;
}

int32_t IntOr(const COptions& options, const std::string& section, const char* key, int32_t absent)
{
    return options.Exists(section, key) ? options.GetAsInt(section, key) : absent;
}

int32_t Switch(int32_t value) { return value == kSwitchOn ? kSwitchOn : kSwitchOff; }

std::string QuotedLiteral(const std::string& text) { return utl::Quote(utl::Literal(text), true); }
}  // namespace

COptionsProject::COptionsProject()
{
    Traced("COptionsProject::COptionsProject", trace::kMethod, [] {});
}

COptionsProject::COptionsProject(const std::string& name) : COptionsProd(name)
{
    // This class's defaults even when a derived object is being made: the
    // global options tell the notation parsers nothing while they are built.
    Traced("COptionsProject::COptionsProject(const std::string& xsName)", trace::kMethod,
           [&] { COptionsProject::SetDefaults(); });
}

COptionsProject::~COptionsProject()
{
    Traced("COptionsProject::~COptionsProject", trace::kMethod, [] {});
}

void COptionsProject::SerRead(CSerReader& reader)
{
    Traced("COptionsProject::SerRead(CSerReader& reader)", trace::kMethod, [&] {
        COptionsProd::SerRead(reader);
        if (GetMaxStackSize().empty()) SetMaxStackSize(kDefaultMaxStackSize);
        if (GetMaxLAStackSize().empty()) SetMaxLAStackSize(kDefaultMaxLAStackSize);
    });
}

void COptionsProject::SerWrite(CSerWriter& writer) const
{
    Traced("COptionsProject::SerWrite(CSerWriter& writer) const", trace::kMethod,
           [&] { COptionsProd::SerWrite(writer); });
}

void COptionsProject::SetDefaults()
{
    Traced("COptionsProject::SetDefaults", trace::kQuery, [&] {
        COptionsProd::SetDefaults();
        SetProjectName(std::string());
        SetProjectPath(std::string());
        SetTestFile(std::string());
        SetPreprocessor(std::string());
        SetMaxStackSize(kDefaultMaxStackSize);
        SetMaxLAStackSize(kDefaultMaxLAStackSize);
        SetCreateConstProductions(false);
        SetCreateWideCharRegex(false);
        SetOpSystem(0);
        SetPluginType(kDefaultPluginType);
        SetCharTypeTemplate(true);
        SetCopyCode(false);
        SetIndentString(kIndentBlanks);
        SetIndentDelta(kDefaultIndentDelta);
        SetSourceEncoding(kSwitchOff);
        SetTargetEncoding(kSwitchOff);
        SetSourceOpenMode(kDefaultOpenMode);
        SetTargetOpenMode(kDefaultOpenMode);
        m_projectName.clear();
        m_projectPath.clear();
        for (const char* key : kObsoleteKeys) Erase(kSection, key);
        SetConfigParam(std::string());
        SetExtraParam(std::string());
        SetDOMRootLabel("root");
        SetDOMDefaultLabel("empty");
        SetDOMEncoding("UTF-8");
        SetDOMPrettyPrint(true);
        SetDOMBOM(false);
        SetDOMWriteDeclaration(true);
        SetDOMStandalone(true);
        SetDOMDocTypeName(std::string());
        SetDOMPublicID(std::string());
        SetDOMSystemID(std::string());
        SetUseLATokenBuffer(false);
        SetNoSkipFailAlt(false);
        SetNoAnyFailAlt(true);
        SetVersionMajor(0);
        SetVersionMinor(0);
        SetVersionRelease(0);
        SetVersionNotes(std::string());
    });
}

// ---- in-memory texts ------------------------------------------------------

std::string COptionsProject::GetProjectName() const
{
    return Traced("COptionsProject::GetProjectName", trace::kMethod, [&] { return m_projectName; });
}

void COptionsProject::SetProjectName(const std::string& name)
{
    Traced("COptionsProject::SetProjectName", trace::kMethod, [&] { m_projectName = name; });
}

std::string COptionsProject::GetProjectPath() const
{
    return Traced("COptionsProject::GetProjectPath", trace::kMethod, [&] { return m_projectPath; });
}

void COptionsProject::SetProjectPath(const std::string& folder)
{
    Traced("COptionsProject::SetProjectPath", trace::kMethod, [&] { m_projectPath = folder; });
}

std::string COptionsProject::GetDefaultComponentSupportPath() const
{
    return Traced("COptionsProject::GetDefaultComponentSupportPath", trace::kMethod,
                  [&] { return m_defaultComponentSupport; });
}

void COptionsProject::SetDefaultComponentSupport(const std::string& path)
{
    Traced("COptionsProject::SetDefaultComponentSupport", trace::kMethod,
           [&] { m_defaultComponentSupport = path; });
}

std::string COptionsProject::GetDefaultCHeaderFrame() const
{
    return Traced("COptionsProject::GetDefaultCHeaderFrame", trace::kMethod,
                  [&] { return m_defaultCHeaderFrame; });
}

void COptionsProject::SetDefaultCHeaderFrame(const std::string& path)
{
    Traced("COptionsProject::SetDefaultCHeaderFrame", trace::kMethod,
           [&] { m_defaultCHeaderFrame = path; });
}

std::string COptionsProject::GetDefaultCSourceFrame() const
{
    return Traced("COptionsProject::GetDefaultCSourceFrame", trace::kMethod,
                  [&] { return m_defaultCSourceFrame; });
}

void COptionsProject::SetDefaultCSourceFrame(const std::string& path)
{
    Traced("COptionsProject::SetDefaultCSourceFrame", trace::kMethod,
           [&] { m_defaultCSourceFrame = path; });
}

std::string COptionsProject::GetDefaultCMainFrame() const
{
    return Traced("COptionsProject::GetDefaultCMainFrame", trace::kMethod,
                  [&] { return m_defaultCMainFrame; });
}

void COptionsProject::SetDefaultCMainFrame(const std::string& path)
{
    Traced("COptionsProject::SetDefaultCMainFrame", trace::kMethod,
           [&] { m_defaultCMainFrame = path; });
}

// ---- paths and the preprocessor -------------------------------------------

std::string COptionsProject::GetAbsPath(const std::string& relative) const
{
    return Traced("COptionsProject::GetAbsPath", trace::kMethod, [&] {
        if (m_projectPath.empty()) {
            throw CWhatErrorInternal("project path not set in project options");
        }
        return utl::GetAbsolutePath(m_projectPath, relative);
    });
}

void COptionsProject::SetTestFile(const std::string& file)
{
    Traced("COptionsProject::SetTestFile", trace::kMethod,
           [&] { SetFromString(kSection, "TestFile", file, std::string()); });
}

std::string COptionsProject::GetPreprocessor(bool absolute) const
{
    return Traced("COptionsProject::GetPreprocessor", trace::kMethod, [&] {
        const std::string path = TextOr(*this, kSection, "Preprocessor", "");
        return absolute && !path.empty() ? GetAbsPath(path) : path;
    });
}

void COptionsProject::SetPreprocessor(const std::string& path)
{
    Traced("COptionsProject::SetPreprocessor", trace::kMethod,
           [&] { SetFromString(kSection, "Preprocessor", path, std::string()); });
}

bool COptionsProject::UsePreprocessor() const
{
    return Traced("COptionsProject::UsePreprocessor", trace::kMethod,
                  [&] { return !TextOr(*this, kSection, "Preprocessor", "").empty(); });
}

std::string COptionsProject::GetPreprocessorProjectName() const
{
    return Traced("COptionsProject::GetPreprocessorProjectName", trace::kMethod, [&] {
        const std::string path = TextOr(*this, kSection, "Preprocessor", "");
        return path.empty() ? path : CFileSystem(path, /*namesFile=*/true).GetBasename();
    });
}

// ---- stack sizes and code generation ----------------------------------------

std::string COptionsProject::GetMaxStackSize() const
{
    return Traced("COptionsProject::GetMaxStackSize", trace::kMethod,
                  [&] { return TextOr(*this, kSection, "MaxStackSize", kDefaultMaxStackSize); });
}

void COptionsProject::SetMaxStackSize(const std::string& size)
{
    Traced("COptionsProject::SetMaxStackSize", trace::kMethod,
           [&] { SetFromString(kSection, "MaxStackSize", size, std::string()); });
}

std::string COptionsProject::GetMaxLAStackSize() const
{
    return Traced("COptionsProject::GetMaxLAStackSize", trace::kMethod, [&] {
        return TextOr(*this, kSection, "MaxLAStackSize", kDefaultMaxLAStackSize);
    });
}

void COptionsProject::SetMaxLAStackSize(const std::string& size)
{
    Traced("COptionsProject::SetMaxLAStackSize", trace::kMethod,
           [&] { SetFromString(kSection, "MaxLAStackSize", size, std::string()); });
}

bool COptionsProject::GetCreateConstProductions() const
{
    return Traced("COptionsProject::GetCreateConstProductions", trace::kQuery,
                  [&] { return BoolOr(*this, kSection, "CreateConstProductions", false); });
}

void COptionsProject::SetCreateConstProductions(bool value)
{
    Traced("COptionsProject::SetCreateConstProductions", trace::kQuery,
           [&] { SetFromBool(kSection, "CreateConstProductions", value); });
}

void COptionsProject::SetCreateWideCharRegex(bool value)
{
    Traced("COptionsProject::SetCreateWideCharRegex", trace::kQuery,
           [&] { SetFromBool(kSection, "CreateWideCharRegex", value); });
}

void COptionsProject::SetOpSystem(int32_t value)
{
    Traced("COptionsProject::SetOpSystem", trace::kQuery,
           [&] { SetFromBool(kSection, "OpSystem", value != 0); });
}

void COptionsProject::SetPluginType(const std::string& type)
{
    Traced("COptionsProject::SetPluginType", trace::kQuery,
           [&] { SetFromString(kSection, "PluginType", type, std::string()); });
}

void COptionsProject::SetCharTypeTemplate(bool value)
{
    Traced("COptionsProject::SetCharTypeTemplate", trace::kQuery,
           [&] { SetFromBool(kSection, "CharTypeTemplate", value); });
}

void COptionsProject::SetCopyCode(bool value)
{
    Traced("COptionsProject::SetCopyCode", trace::kQuery,
           [&] { SetFromBool(kSection, "CopyCode", value); });
}

void COptionsProject::SetIndentString(const std::string& indent)
{
    Traced("COptionsProject::SetIndentString", trace::kQuery, [&] {
        SetFromString(kSection, "IndentChar", indent == kIndentTab ? kIndentTab : kIndentBlanks,
                      std::string());
    });
}

void COptionsProject::SetIndentDelta(int32_t delta)
{
    Traced("COptionsProject::SetIndentDelta", trace::kQuery, [&] {
        const bool inRange = delta >= kMinIndentDelta && delta <= kMaxIndentDelta;
        SetFromInt(kSection, "IndentDelta", inRange ? delta : kDefaultIndentDelta);
    });
}

// ---- encodings and open modes ----------------------------------------------

int32_t COptionsProject::GetSourceEncoding() const
{
    return Traced("COptionsProject::GetSourceEncoding", trace::kQuery,
                  [&] { return IntOr(*this, kSection, "SourceEncoding", kSwitchOff); });
}

void COptionsProject::SetSourceEncoding(int32_t encoding)
{
    Traced("COptionsProject::SetSourceEncoding", trace::kQuery,
           [&] { SetFromInt(kSection, "SourceEncoding", Switch(encoding)); });
}

int32_t COptionsProject::GetTargetEncoding() const
{
    return Traced("COptionsProject::GetTargetEncoding", trace::kQuery,
                  [&] { return IntOr(*this, kSection, "TargetEncoding", kSwitchOff); });
}

void COptionsProject::SetTargetEncoding(int32_t encoding)
{
    Traced("COptionsProject::SetTargetEncoding", trace::kQuery,
           [&] { SetFromInt(kSection, "TargetEncoding", Switch(encoding)); });
}

int32_t COptionsProject::GetSourceOpenMode() const
{
    return Traced("COptionsProject::GetSourceOpenMode", trace::kQuery,
                  [&] { return IntOr(*this, kSection, "SourceOpenMode", kSwitchOff); });
}

void COptionsProject::SetSourceOpenMode(int32_t mode)
{
    Traced("COptionsProject::SetSourceOpenMode", trace::kQuery,
           [&] { SetFromInt(kSection, "SourceOpenMode", Switch(mode)); });
}

int32_t COptionsProject::GetTargetOpenMode() const
{
    return Traced("COptionsProject::GetTargetOpenMode", trace::kQuery,
                  [&] { return IntOr(*this, kSection, "TargetOpenMode", kSwitchOff); });
}

void COptionsProject::SetTargetOpenMode(int32_t mode)
{
    Traced("COptionsProject::SetTargetOpenMode", trace::kQuery,
           [&] { SetFromInt(kSection, "TargetOpenMode", Switch(mode)); });
}

// ---- generator parameters ---------------------------------------------------

void COptionsProject::SetConfigParam(const std::string& param)
{
    Traced("COptionsProject::SetConfigParam", trace::kQuery,
           [&] { SetFromString(kSection, "ConfigParam", QuotedLiteral(param), std::string()); });
}

void COptionsProject::SetExtraParam(const std::string& param)
{
    Traced("COptionsProject::SetExtraParam", trace::kQuery,
           [&] { SetFromString(kSection, "ExtraParam", QuotedLiteral(param), std::string()); });
}

// ---- XML document -----------------------------------------------------------

std::string COptionsProject::GetDOMRootLabel() const
{
    return Traced("COptionsProject::GetDOMRootLabel", trace::kQuery,
                  [&] { return TextOr(*this, kSection, "DOMRootLabel", "root"); });
}

void COptionsProject::SetDOMRootLabel(const std::string& label)
{
    Traced("COptionsProject::SetDOMRootLabel", trace::kQuery,
           [&] { SetFromString(kSection, "DOMRootLabel", label, std::string()); });
}

std::string COptionsProject::GetDOMDefaultLabel() const
{
    return Traced("COptionsProject::GetDOMDefaultLabel", trace::kQuery,
                  [&] { return TextOr(*this, kSection, "DOMDefaultLabel", "default_label"); });
}

void COptionsProject::SetDOMDefaultLabel(const std::string& label)
{
    Traced("COptionsProject::SetDOMDefaultLabel", trace::kQuery,
           [&] { SetFromString(kSection, "DOMDefaultLabel", label, std::string()); });
}

std::string COptionsProject::GetDOMEncoding() const
{
    return Traced("COptionsProject::GetDOMEncoding", trace::kQuery,
                  [&] { return TextOr(*this, kSection, "DOMEncoding", "UTF-8"); });
}

void COptionsProject::SetDOMEncoding(const std::string& encoding)
{
    Traced("COptionsProject::SetDOMEncoding", trace::kQuery,
           [&] { SetFromString(kSection, "DOMEncoding", encoding, std::string()); });
}

bool COptionsProject::GetDOMPrettyPrint() const
{
    return Traced("COptionsProject::GetDOMPrettyPrint", trace::kQuery,
                  [&] { return BoolOr(*this, kSection, "DOMPrettyPrint", true); });
}

void COptionsProject::SetDOMPrettyPrint(bool value)
{
    Traced("COptionsProject::SetDOMPrettyPrint", trace::kQuery,
           [&] { SetFromBool(kSection, "DOMPrettyPrint", value); });
}

bool COptionsProject::GetDOMBOM() const
{
    return Traced("COptionsProject::GetDOMBOM", trace::kQuery,
                  [&] { return BoolOr(*this, kSection, "DOMBOM", false); });
}

void COptionsProject::SetDOMBOM(bool value)
{
    Traced("COptionsProject::SetDOMBOM", trace::kQuery,
           [&] { SetFromBool(kSection, "DOMBOM", value); });
}

bool COptionsProject::GetDOMWriteDeclaration() const
{
    return Traced("COptionsProject::GetDOMWriteDeclaration", trace::kQuery,
                  [&] { return BoolOr(*this, kSection, "DOMWriteDeclaration", true); });
}

void COptionsProject::SetDOMWriteDeclaration(bool value)
{
    Traced("COptionsProject::SetDOMWriteDeclaration", trace::kQuery,
           [&] { SetFromBool(kSection, "DOMWriteDeclaration", value); });
}

bool COptionsProject::GetDOMStandalone() const
{
    return Traced("COptionsProject::GetDOMStandalone", trace::kQuery,
                  [&] { return BoolOr(*this, kSection, "DOMStandalone", true); });
}

void COptionsProject::SetDOMStandalone(bool value)
{
    Traced("COptionsProject::SetDOMStandalone", trace::kQuery,
           [&] { SetFromBool(kSection, "DOMStandalone", value); });
}

std::string COptionsProject::GetDOMDocTypeName() const
{
    return Traced("COptionsProject::GetDOMDocTypeName", trace::kMethod,
                  [&] { return TextOr(*this, kSection, "DOMDocTypeName", ""); });
}

void COptionsProject::SetDOMDocTypeName(const std::string& name)
{
    Traced("COptionsProject::SetDOMDocTypeName", trace::kMethod,
           [&] { SetFromString(kSection, "DOMDocTypeName", name, std::string()); });
}

std::string COptionsProject::GetDOMPublicID() const
{
    return Traced("COptionsProject::GetDOMPublicID", trace::kMethod,
                  [&] { return TextOr(*this, kSection, "DOMPublicID", ""); });
}

void COptionsProject::SetDOMPublicID(const std::string& id)
{
    Traced("COptionsProject::SetDOMPublicID", trace::kMethod,
           [&] { SetFromString(kSection, "DOMPublicID", id, std::string()); });
}

std::string COptionsProject::GetDOMSystemID() const
{
    return Traced("COptionsProject::GetDOMSystemID", trace::kMethod,
                  [&] { return TextOr(*this, kSection, "DOMSystemID", ""); });
}

void COptionsProject::SetDOMSystemID(const std::string& id)
{
    Traced("COptionsProject::SetDOMSystemID", trace::kMethod,
           [&] { SetFromString(kSection, "DOMSystemID", id, std::string()); });
}

// ---- look-ahead switches (in the object's own section) ----------------------

bool COptionsProject::GetUseLATokenBuffer() const
{
    return Traced("COptionsProject::GetUseLATokenBuffer", trace::kMethod,
                  [&] { return BoolOr(*this, GetName(), "LATokenBuffer", true); });
}

void COptionsProject::SetUseLATokenBuffer(bool value)
{
    Traced("COptionsProject::SetUseLATokenBuffer", trace::kMethod,
           [&] { SetFromBool(GetName(), "LATokenBuffer", value); });
}

bool COptionsProject::GetNoSkipFailAlt() const
{
    return Traced("COptionsProject::GetNoSkipFailAlt", trace::kMethod,
                  [&] { return BoolOr(*this, GetName(), "NoSkipFailAlt", true); });
}

void COptionsProject::SetNoSkipFailAlt(bool value)
{
    Traced("COptionsProject::SetNoSkipFailAlt", trace::kMethod,
           [&] { SetFromBool(GetName(), "NoSkipFailAlt", value); });
}

bool COptionsProject::GetNoAnyFailAlt() const
{
    return Traced("COptionsProject::GetNoAnyFailAlt", trace::kMethod,
                  [&] { return BoolOr(*this, GetName(), "NoAnyFailAlt", true); });
}

void COptionsProject::SetNoAnyFailAlt(bool value)
{
    Traced("COptionsProject::SetNoAnyFailAlt", trace::kMethod,
           [&] { SetFromBool(GetName(), "NoAnyFailAlt", value); });
}

// ---- version ----------------------------------------------------------------

void COptionsProject::SetVersionMajor(int32_t value)
{
    Traced("COptionsProject::SetVersionMajor", trace::kMethod,
           [&] { SetFromInt(kSection, "VersionMajor", value); });
}

void COptionsProject::SetVersionMinor(int32_t value)
{
    Traced("COptionsProject::SetVersionMinor", trace::kMethod,
           [&] { SetFromInt(kSection, "VersionMinor", value); });
}

void COptionsProject::SetVersionRelease(int32_t value)
{
    Traced("COptionsProject::SetVersionRelease", trace::kMethod,
           [&] { SetFromInt(kSection, "VersionRelease", value); });
}

void COptionsProject::SetVersionNotes(const std::string& notes)
{
    Traced("COptionsProject::SetVersionNotes", trace::kMethod,
           [&] { SetFromString(kSection, "VersionNotes", QuotedLiteral(notes), std::string()); });
}

std::string COptionsProject::GetStartrule() const
{
    return Traced("COptionsProject::GetStartrule", trace::kMethod,
                  [&] { return TextOr(*this, kSection, "Startrule", ""); });
}
