// Test helper of the suites that run scripts (ivalrun, examples, the engine): the two
// forms a script function runs in. Calls run a body's compiled slot code
// where it has one (the plug-in's default); while a `CTreeForm` lives, they
// walk the syntax tree instead, the reference the tests compare against.
// The switch is the plug-in's test entry, reached with dlsym in the plug-in
// the process loaded (a second dlopen of the same file hands back the same
// library). Not to be switched while a run is going on.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "interpreter/valuebase.h"

namespace ivalrun_test {

// The plug-in's test entry `name`, or null.
inline void* ScriptFormEntry(const char* name)
{
    static void* const library =
        dlopen(KIV_IVALRUN_DIR "/libkiv_ivalrun.so", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? dlsym(library, name) : nullptr;
}

// Calls run slot code (true) or the syntax tree (false).
inline void UseSlotCode(bool enabled)
{
    using Switch = void (*)(bool);
    if (auto* entry = reinterpret_cast<Switch>(ScriptFormEntry("ivalrun_EnableSlotCode")))
        entry(enabled);
}

// Whether calls run slot code now.
inline bool SlotCodeInUse()
{
    using Query = bool (*)();
    auto* entry = reinterpret_cast<Query>(ScriptFormEntry("ivalrun_SlotCodeEnabled"));
    return entry != nullptr && entry();
}

// Whether calls of the script function whose value is `function` run slot code.
inline bool HasSlotCode(itp::CValueBase* function)
{
    using Query = bool (*)(itp::CValueBase*);
    auto* entry = reinterpret_cast<Query>(ScriptFormEntry("ivalrun_HasSlotCode"));
    return entry != nullptr && entry(function);
}

// While it lives, every script function runs as its syntax tree.
class CTreeForm {
public:
    CTreeForm() : m_before(SlotCodeInUse()) { UseSlotCode(false); }
    ~CTreeForm() { UseSlotCode(m_before); }
    CTreeForm(const CTreeForm&) = delete;
    CTreeForm& operator=(const CTreeForm&) = delete;

private:
    bool m_before;  // the form before
};

// While it lives, every body checked that stays a syntax tree adds a line
// "why: its text" to `list` (the plug-in's test entry; a line once).
class CTreeBodyList {
public:
    explicit CTreeBodyList(std::vector<std::string>& list) { Set(&list); }
    ~CTreeBodyList() { Set(nullptr); }
    CTreeBodyList(const CTreeBodyList&) = delete;
    CTreeBodyList& operator=(const CTreeBodyList&) = delete;
    // Whether the plug-in has the entry (else nothing is listed).
    static bool Available() { return ScriptFormEntry("ivalrun_ListTreeBodies") != nullptr; }

private:
    static void Set(std::vector<std::string>* list)
    {
        using Entry = void (*)(std::vector<std::string>*);
        if (auto* entry = reinterpret_cast<Entry>(ScriptFormEntry("ivalrun_ListTreeBodies")))
            entry(list);
    }
};

// While it lives, every body checked that compiles adds a line "piece: its
// text" to `list` for each piece it leaves to the tree (the plug-in's test
// entry; a line once).
class CTreePieceList {
public:
    explicit CTreePieceList(std::vector<std::string>& list) { Set(&list); }
    ~CTreePieceList() { Set(nullptr); }
    CTreePieceList(const CTreePieceList&) = delete;
    CTreePieceList& operator=(const CTreePieceList&) = delete;
    // Whether the plug-in has the entry (else nothing is listed).
    static bool Available() { return ScriptFormEntry("ivalrun_ListTreePieces") != nullptr; }

private:
    static void Set(std::vector<std::string>* list)
    {
        using Entry = void (*)(std::vector<std::string>*);
        if (auto* entry = reinterpret_cast<Entry>(ScriptFormEntry("ivalrun_ListTreePieces")))
            entry(list);
    }
};

}  // namespace ivalrun_test
