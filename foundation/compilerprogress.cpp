/*
 * Runs a compilation without a display and lets the host stop it. TestContinue and Step both go
 * through AskHost, which keeps one countdown and raises CUserAbort on a stop answer, so these two
 * either return true or do not return at all. The other methods leave the countdown alone; of them
 * only SetContinuePtr changes state, and it decides whether AskHost has anyone to ask.
 */
#include "foundation/compilerprogress.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"

// The host's stop answer is raised, since a pass that merely returned would
// leave the graph half analysed.
void CCompilerProgress_CL::AskHost()
{
    // The null test comes first, so without a host function the countdown stands still. With one,
    // calls 1 to 255 bring it from 256 down to 1 and return; the 256th reaches 0 and goes on.
    if (m_continue == nullptr || --m_questionsLeft > 0) return;
    // Refilled before the host is called, so the countdown is full again even when the throw below
    // leaves this method.
    m_questionsLeft = kCompileQuestionsPerHostQuestion;
    if (!m_continue()) throw CUserAbort();
}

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

// Bypasses AskHost, so it neither uses up a question nor raises CUserAbort.
bool CCompilerProgress_CL::GetContinue() const
{
    return Traced("CCompilerProgress_CL::GetContinue() const", trace::kMethod, [] { return true; });
}

bool CCompilerProgress_CL::TestContinue()
{
    return Traced("CCompilerProgress_CL::TestContinue()", trace::kMethod, [&] {
        AskHost();
        return true;
    });
}

// Draws on the same countdown as TestContinue: 200 calls there and 56 here add up to one question
// to the host.
bool CCompilerProgress_CL::Step()
{
    return Traced("CCompilerProgress_CL::Step()", trace::kMethod, [&] {
        AskHost();
        return true;
    });
}

bool CCompilerProgress_CL::IsRunning()
{
    return Traced("CCompilerProgress_CL::IsRunning()", trace::kMethod, [] { return true; });
}

// Null turns the questions off. The countdown is not refilled: after 100 counted questions, a
// newly set function is first asked at the 156th.
void CCompilerProgress_CL::SetContinuePtr(ContinueFn function)
{
    Traced("CCompilerProgress_CL::SetContinuePtr()", trace::kMethod,
           [&] { m_continue = function; });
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
