// `COptionsProject`: the options of a whole project: the production options
// of `COptionsProd`, the project's own keys, and six texts kept only in memory
// (project name and folder, four default paths of generated code).
//
// Project keys lie in the section "ProjectOptions", except "LATokenBuffer",
// "NoSkipFailAlt" and "NoAnyFailAlt", which lie in the section named like the
// object. A getter never fails for a missing key: it answers a fixed value,
// for several keys not the one `SetDefaults` stores (e.g. "DOMDefaultLabel":
// absent "default_label", defaulted "empty"); project files rely on both.
// Invariants: no setter touches the cached flag word; every setter marks the
// store dirty; the in-memory texts are never stored and stay with their
// object in `swap`. Relative paths resolve against the project folder; a
// backslash in a stored path separates elements.
// Ownership: made by the class factory and filled by `SerRead`, or by the
// project database (as `COptionsProjectGlobal`) with a name and its defaults.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/optionsprod.h"

class COptionsProject : public COptionsProd {
public:
    static constexpr char kClassName[] = "COptionsProject";
    static constexpr int16_t kClassVersion = 1;
    // The section of every project key but the three look-ahead switches.
    static constexpr char kProjectSection[] = "ProjectOptions";

    // Stores nothing: the object the class factory fills by `SerRead`.
    COptionsProject();
    // Stores the project defaults (this class's `SetDefaults`, also while a
    // derived class is being built).
    explicit COptionsProject(const std::string& name);
    ~COptionsProject() override;

    // Reads the production options, then repairs an empty "MaxStackSize"
    // ("100") and an empty "MaxLAStackSize" ("10").
    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }
    void SetDefaults() override;

    // The in-memory texts.
    std::string GetProjectName() const;
    void SetProjectName(const std::string& name);
    std::string GetProjectPath() const;
    void SetProjectPath(const std::string& folder);
    std::string GetDefaultComponentSupportPath() const;
    void SetDefaultComponentSupport(const std::string& path);
    std::string GetDefaultCHeaderFrame() const;
    void SetDefaultCHeaderFrame(const std::string& path);
    std::string GetDefaultCSourceFrame() const;
    void SetDefaultCSourceFrame(const std::string& path);
    std::string GetDefaultCMainFrame() const;
    void SetDefaultCMainFrame(const std::string& path);

    // `relative` made absolute against the project folder; throws
    // `CWhatErrorInternal` when no project folder is set.
    std::string GetAbsPath(const std::string& relative) const;

    void SetTestFile(const std::string& file);
    // The preprocessor project's path; with `absolute` a non-empty path is
    // resolved by `GetAbsPath`.
    std::string GetPreprocessor(bool absolute) const;
    void SetPreprocessor(const std::string& path);
    // True when a non-empty preprocessor path is stored.
    bool UsePreprocessor() const;
    // The preprocessor path's file name without folder and extension.
    std::string GetPreprocessorProjectName() const;
    std::string GetMaxStackSize() const;
    void SetMaxStackSize(const std::string& size);
    std::string GetMaxLAStackSize() const;
    void SetMaxLAStackSize(const std::string& size);
    bool GetCreateConstProductions() const;
    void SetCreateConstProductions(bool value);
    void SetCreateWideCharRegex(bool value);
    // Stores true for any value but 0.
    void SetOpSystem(int32_t value);
    void SetPluginType(const std::string& type);
    void SetCharTypeTemplate(bool value);
    // Stores "CopyCode"; its flag bit follows at the next `SetFlags`.
    void SetCopyCode(bool value);
    // Stores "tab" for exactly "tab", else "ws".
    void SetIndentString(const std::string& indent);
    // Stores 0 to 10 as given, 2 for anything else.
    void SetIndentDelta(int32_t delta);

    // 1: UTF-8, 0: the local code page. The setters store 1 for 1, else 0.
    int32_t GetSourceEncoding() const;
    void SetSourceEncoding(int32_t encoding);
    int32_t GetTargetEncoding() const;
    void SetTargetEncoding(int32_t encoding);
    // 1: files opened in binary mode, 0: in text mode. Same setter rule.
    int32_t GetSourceOpenMode() const;
    void SetSourceOpenMode(int32_t mode);
    int32_t GetTargetOpenMode() const;
    void SetTargetOpenMode(int32_t mode);

    // Store the value as a quoted literal (escapes, enclosing double quotes).
    void SetConfigParam(const std::string& param);
    void SetExtraParam(const std::string& param);

    std::string GetDOMRootLabel() const;
    void SetDOMRootLabel(const std::string& label);
    std::string GetDOMDefaultLabel() const;
    void SetDOMDefaultLabel(const std::string& label);
    std::string GetDOMEncoding() const;
    void SetDOMEncoding(const std::string& encoding);
    bool GetDOMPrettyPrint() const;
    void SetDOMPrettyPrint(bool value);
    bool GetDOMBOM() const;
    void SetDOMBOM(bool value);
    bool GetDOMWriteDeclaration() const;
    void SetDOMWriteDeclaration(bool value);
    bool GetDOMStandalone() const;
    void SetDOMStandalone(bool value);
    std::string GetDOMDocTypeName() const;
    void SetDOMDocTypeName(const std::string& name);
    std::string GetDOMPublicID() const;
    void SetDOMPublicID(const std::string& id);
    std::string GetDOMSystemID() const;
    void SetDOMSystemID(const std::string& id);

    // In the section named like the object.
    bool GetUseLATokenBuffer() const;
    void SetUseLATokenBuffer(bool value);
    bool GetNoSkipFailAlt() const;
    void SetNoSkipFailAlt(bool value);
    bool GetNoAnyFailAlt() const;
    void SetNoAnyFailAlt(bool value);

    void SetVersionMajor(int32_t value);
    void SetVersionMinor(int32_t value);
    void SetVersionRelease(int32_t value);
    // Stored as a quoted literal, like the parameters.
    void SetVersionNotes(const std::string& notes);

    // The project's start rule; empty until a project file provides it.
    std::string GetStartrule() const;

private:
    std::string m_projectName;              // the project file's base name
    std::string m_projectPath;              // the project file's folder
    std::string m_defaultComponentSupport;  // default component-support path
    std::string m_defaultCHeaderFrame;      // default parser-header frame
    std::string m_defaultCSourceFrame;      // default parser-source frame
    std::string m_defaultCMainFrame;        // default main-source frame
};
