// `CCompilerProgressGuard`: shows and titles the process-wide compiler
// progress for the length of one scope, and closes it at the scope's end.
//
// A progress already running only gets the new sub title; otherwise it is
// shown and given the start rule, the main title and the sub title. Either
// way the guard's end closes it. The guard keeps nothing and owns nothing;
// it is neither copied nor moved.
#pragma once

#include <string>

class [[nodiscard]] CCompilerProgressGuard {
public:
    CCompilerProgressGuard(const std::string& startRule, const std::string& mainTitle,
                           const std::string& subTitle);
    ~CCompilerProgressGuard();
    CCompilerProgressGuard(const CCompilerProgressGuard&) = delete;
    CCompilerProgressGuard& operator=(const CCompilerProgressGuard&) = delete;
};
