#include "engine/compilerprogressguard.h"

#include "foundation/compilerprogress.h"
#include "foundation/trace.h"

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order the progress display shows them
CCompilerProgressGuard::CCompilerProgressGuard(const std::string& startRule,
                                               const std::string& mainTitle,
                                               const std::string& subTitle)
{
    Traced("CCompilerProgressGuard::CCompilerProgressGuard", trace::kMethod, [&] {
        CCompilerProgressAbstr& progress = CompilerProgress();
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
               [] { CompilerProgress().Close(); });
    } catch (...) {
    }
}
