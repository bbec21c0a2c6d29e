// Test-only: a project database read from a project file built in memory,
// and an engine over it with output streams and a diagnostic list of its own.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "foundation/mverrordata.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "tests/support/mvp_writer.h"

namespace kiv_engine_test {

inline std::unique_ptr<CMVApplData> ReadProject(const SProjectFile& file)
{
    auto database = std::make_unique<CMVApplData>("");
    auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
    CSerReaderBinary reader(in);
    database->SerRead(reader);
    return database;
}

// A production head as a project file stores it.
inline SProjectHead Head(const std::string& name, const std::string& text, uint32_t options = 0,
                         const std::string& inclusion = "")
{
    SProjectHead head;
    head.key = name;
    head.fields.element.name = name;
    head.fields.element.text = text;
    head.fields.element.options = options;
    head.fields.inclusion = inclusion;
    return head;
}

// One diagnostic per line: text, rule name, position, field, page, level.
inline std::string Dump(const CMVErrorData& errors)
{
    std::string text;
    for (int32_t i = 0; i < errors.GetErrorCount(); ++i) {
        const CMVError& e = errors.GetError(i);
        text += "[" + e.GetErrorString() + " | " + e.GetRulename() + " @" +
                std::to_string(e.GetStartPos()) + "-" + std::to_string(e.GetEndPos()) + " f" +
                std::to_string(e.GetField()) + " p" + std::to_string(e.GetPage()) + " l" +
                std::to_string(e.GetDgnLevel()) + "]\n";
    }
    return text;
}

struct SEngineSetup {
    explicit SEngineSetup(const SProjectFile& file, bool actions = true)
        : project(ReadProject(file)),
          engine(std::make_unique<CEngine_Cl>(project.get(), &out, &wout, &errors, actions))
    {}

    CRunOutput out;
    std::wostringstream wout;
    CMVErrorData errors;
    std::unique_ptr<CMVApplData> project;
    std::unique_ptr<CEngine_Cl> engine;
};

}  // namespace kiv_engine_test
