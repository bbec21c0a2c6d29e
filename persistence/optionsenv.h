// `COptionsEnv`: the environment options of a project database: language,
// file-name extensions and frame files of generated code, and the projects
// folder.
//
// The sections have fixed names ("CONFIG", "EXTENSIONS", "FRAMES", "PATH"),
// whatever the object's name. Construction stores the defaults, so a new
// object holds eight values and is dirty; only the projects folder has a
// getter of its own, the other keys are read through the option store.
// Invariants: `SetDefaults` rewrites exactly its eight keys and never stores
// the section "PATH".
// Ownership: the project database creates one named "EnvironmentOptions" and
// deletes it. It has no class factory and is never read from a project file.
// Not for project settings: those are COptionsProject.
#pragma once

#include <string>

#include "persistence/options.h"

class COptionsEnv : public COptions {
public:
    static constexpr char kClassName[] = "COptionsEnv";
    static constexpr int16_t kClassVersion = 1;

    // `programPath` is the host program's path; it is kept and not used.
    COptionsEnv(const std::string& name, const std::string& programPath);
    ~COptionsEnv() override;

    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    void SetDefaults() override;
    // "Projects" of section "PATH"; empty when nothing stored that section.
    std::string GetProjectPath() const;

private:
    std::string m_programPath;  // the host program's path, as given
};
