// `CCompilerProgressGuard`: shows and titles a compiler progress (an
// application object's) for the length of one scope, and closes it at the
// scope's end.
//
// A progress already running only gets the new sub title; otherwise it is
// shown and given the start rule, the main title and the sub title. Either
// way the guard's end closes it. The guard keeps the progress, which must
// outlive it, and owns nothing; it is neither copied nor moved.
#pragma once

#include <string>

class CCompilerProgressAbstr;

class [[nodiscard]] CCompilerProgressGuard {
public:
    CCompilerProgressGuard(CCompilerProgressAbstr& progress, const std::string& startRule,
                           const std::string& mainTitle, const std::string& subTitle);
    ~CCompilerProgressGuard();
    CCompilerProgressGuard(const CCompilerProgressGuard&) = delete;
    CCompilerProgressGuard& operator=(const CCompilerProgressGuard&) = delete;

private:
    CCompilerProgressAbstr& m_progress;  // not owned
};
