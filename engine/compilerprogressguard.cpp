#include "engine/compilerprogressguard.h"

#include "foundation/compilerprogress.h"
#include "foundation/trace.h"

// The titles in the order the progress display shows them.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
CCompilerProgressGuard::CCompilerProgressGuard(CCompilerProgressAbstr& progress,
                                               const std::string& startRule,
                                               const std::string& mainTitle,
                                               const std::string& subTitle)
    // NOLINTEND(bugprone-easily-swappable-parameters)
    : m_progress(progress)
{
    Traced("CCompilerProgressGuard::CCompilerProgressGuard", trace::kMethod, [&] {
        if (progress.IsRunning()) {
            progress.SetSubProcTitle(subTitle);
            return;
        }
        progress.Show();
        progress.SetStartrule(startRule);
        progress.SetMainProcTitle(mainTitle);
        progress.SetSubProcTitle(subTitle);
    });
}

CCompilerProgressGuard::~CCompilerProgressGuard()
{
    // A destructor cannot pass an exception on: a failing display is logged
    // and left behind.
    try {
        Traced("CCompilerProgressGuard::~CCompilerProgressGuard", trace::kMethod,
               [&] { m_progress.Close(); });
    } catch (...) {
    }
}
