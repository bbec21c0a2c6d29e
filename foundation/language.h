// The message language of the process.
//
// There is one current language for the whole process, English at start. The
// message tables choose their texts by it, `CUserAbort` its text, and the
// interpreter start-up hands it to the script interpreter. Tables exist only
// for German and English; the other values select no table at all.
//
// Not thread-safe: the engine runs on its caller's thread only.
#pragma once

#include <cstdint>

enum class ELanguage : int32_t {
    German = 1,   // texts of the German tables
    French = 2,   // no table: lookups answer the missing-text marker
    Latvian = 3,  // no table: lookups answer the missing-text marker
    English = 4,  // the start value
};

// The language every message lookup uses.
ELanguage GetCurrentLanguage();

// Changes the language for every table at once; it does not check that any
// table holds the language.
void SetCurrentLanguage(ELanguage language);
