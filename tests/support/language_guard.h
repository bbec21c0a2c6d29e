// Test-only: restores the process-wide message language when a test ends,
// so that a test switching languages leaves English for the next one.
//
// Holds the language found at construction and sets it back in its
// destructor, also when an assertion ends the test early. One guard per
// scope; not copyable. Not for engine code: nothing in the engine switches
// the language.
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
