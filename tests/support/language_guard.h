// Test-only: restores the process-wide message language when a test ends,
// so that a test switching languages leaves English for the next one.
#pragma once

#include "foundation/language.h"

class CLanguageGuard {
public:
    CLanguageGuard() : m_saved(GetCurrentLanguage()) {}
    ~CLanguageGuard() { SetCurrentLanguage(m_saved); }
    CLanguageGuard(const CLanguageGuard&) = delete;
    CLanguageGuard& operator=(const CLanguageGuard&) = delete;

private:
    ELanguage m_saved;
};
