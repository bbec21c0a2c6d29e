// Test-only: a project database read from a project file built in memory,
// with the scanner options the construction suites start from.
#pragma once

#include <gtest/gtest.h>

#include "foundation/mverrordata.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "tests/support/mvp_writer.h"

namespace kiv_scanner_test {

// Reads `file` into `project` and computes its tokens' patterns; a token
// that does not compute fails the test.
inline void ReadScannerProject(const SProjectFile& file, CMVApplData& project, CMVErrorData& errors)
{
    auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
    CSerReaderBinary reader(in);
    project.SerRead(reader);
    ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(), errors, true);
    ASSERT_EQ(errors.GetErrorCount(), 0);
}

// Case-sensitive, separated, ignoring blanks and tabs by characters, with no
// global literal or regex scanner: each suite changes only what it tests.
inline void SetScannerDefaults(COptionsProjectGlobal* o)
{
    o->SetCaseSensitive(true);
    o->SetSeparated(true);
    o->SetUseIgnoreRegex(false);
    o->SetIgnoreWhiteSpace(true);
    o->SetIgnoreCharsToOptions("\\t");
    o->SetUseGlobalLiteralScanner(false);
    o->SetUseGlobalRegexScanner(false);
    o->SetTestAllLiterals(false);
}

}  // namespace kiv_scanner_test
