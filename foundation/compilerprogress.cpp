#include "foundation/compilerprogress.h"

#include <loki/Singleton.h>

#include "foundation/trace.h"
#include "foundation/whaterror.h"

namespace {
using CCompilerProgressHolder = Loki::SingletonHolder<CCompilerProgress_CL>;

// The installed object; the command-line one, made at library start-up.
CCompilerProgressAbstr* g_pCompilerProgress = &CCompilerProgressHolder::Instance();

// Questions left until the host's continue function is asked again.
int g_questionsLeft = kCompileQuestionsPerHostQuestion;

// One question of the compilation; at every n-th, the host's. Its stop
// answer is raised, since a pass that merely returned would leave the graph
// half analysed.
void AskHost()
{
    const ContinueFn host = GetContinueFunction();
    if (host == nullptr || --g_questionsLeft > 0) return;
    g_questionsLeft = kCompileQuestionsPerHostQuestion;
    if (!host()) throw CUserAbort();
}
}  // namespace

CCompilerProgressAbstr::~CCompilerProgressAbstr() = default;
void CCompilerProgressAbstr::Show() {}
void CCompilerProgressAbstr::Close() {}

CCompilerProgress_CL::CCompilerProgress_CL()
{
    Traced("CCompilerProgress_CL::CCompilerProgress_CL()", trace::kMethod, [] {});
}

CCompilerProgress_CL::~CCompilerProgress_CL()
{
    Traced("CCompilerProgress_CL::~CCompilerProgress_CL()", trace::kMethod, [] {});
}

void CCompilerProgress_CL::SetStartrule(const std::string&)
{
    Traced("CCompilerProgress_CL::SetStartrule", trace::kMethod, [] {});
}

void CCompilerProgress_CL::SetMainProcTitle(const std::string&)
{
    Traced("CCompilerProgress_CL::SetMainProcTitle", trace::kMethod, [] {});
}

void CCompilerProgress_CL::SetSubProcTitle(const std::string&)
{
    Traced("CCompilerProgress_CL::SetSubProcTitle", trace::kMethod, [] {});
}

void CCompilerProgress_CL::SetCurProduction(const std::string&, int32_t)
{
    Traced("CCompilerProgress_CL::SetCurProduction", trace::kMethod, [] {});
}

bool CCompilerProgress_CL::GetContinue() const
{
    return Traced("CCompilerProgress_CL::GetContinue() const", trace::kMethod, [] { return true; });
}

bool CCompilerProgress_CL::TestContinue()
{
    return Traced("CCompilerProgress_CL::TestContinue()", trace::kMethod, [] {
        AskHost();
        return true;
    });
}

bool CCompilerProgress_CL::Step()
{
    return Traced("CCompilerProgress_CL::Step()", trace::kMethod, [] {
        AskHost();
        return true;
    });
}

bool CCompilerProgress_CL::IsRunning()
{
    return Traced("CCompilerProgress_CL::IsRunning()", trace::kMethod, [] { return true; });
}

void CCompilerProgress_CL::SetContinuePtr(ContinueFn)
{
    Traced("CCompilerProgress_CL::SetContinuePtr()", trace::kMethod, [] {});
}

void CCompilerProgress_CL::SetAbortCaption(const std::string&)
{
    Traced("CCompilerProgress_CL::SetAbortCaption", trace::kMethod, [] {});
}

void CCompilerProgress_CL::Show()
{
    Traced("CCompilerProgress_CL::Show()", trace::kMethod, [] {});
}

void CCompilerProgress_CL::Close()
{
    Traced("CCompilerProgress_CL::Close()", trace::kMethod, [] {});
}

CCompilerProgressAbstr& CompilerProgress()
{
    // A static initialiser elsewhere may ask before this unit's own ran.
    if (g_pCompilerProgress == nullptr) g_pCompilerProgress = &CCompilerProgressHolder::Instance();
    return *g_pCompilerProgress;
}

CCompilerProgressAbstr* SetCompilerProgress(CCompilerProgressAbstr* progress)
{
    CCompilerProgressAbstr* previous = g_pCompilerProgress;
    g_pCompilerProgress = progress ? progress : &CCompilerProgressHolder::Instance();
    return previous;
}
