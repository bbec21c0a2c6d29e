/*
 * Holds the language in one file-local variable, reached only through these two functions.
 */
#include "foundation/language.h"

namespace {
ELanguage g_currentLanguage = ELanguage::English;
}

ELanguage GetCurrentLanguage() { return g_currentLanguage; }

void SetCurrentLanguage(ELanguage language) { g_currentLanguage = language; }
