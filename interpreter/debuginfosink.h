// `itp::DebugInfoSink`: what the interpreter plug-in's debugger hands to
// values and scopes so that they describe themselves.
//
// The sink belongs to the plug-in; the engine only calls five of its virtual
// operations, at fixed positions in the list of virtual operations (the type
// text at 2, opening and closing an entry at 5 and 6, the value texts at 13,
// a number at 22). The positions between are reserved for the plug-in's own
// operations and do nothing here. Every operation of this base does nothing,
// so a plug-in overrides what its debugger shows.
// Owned by the plug-in; values and scopes only borrow it for one call.
// Not a log: nothing here is written anywhere by the engine.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/export.h"

namespace itp {

class KIV_EXPORT DebugInfoSink {
public:
    DebugInfoSink() = default;
    DebugInfoSink(const DebugInfoSink&) = delete;
    DebugInfoSink& operator=(const DebugInfoSink&) = delete;

    // 1
    virtual ~DebugInfoSink();
    // 2: the type name of the value described.
    virtual void SetTypeText(const std::string& typeText);
    // 3: reserved for the plug-in.
    virtual void ReservedOperation3();
    // 4: reserved for the plug-in.
    virtual void ReservedOperation4();
    // 5: opens an entry named `name`.
    virtual void OpenEntry(const std::string& name);
    // 6: closes the current entry.
    virtual void CloseEntry();
    // 7: reserved for the plug-in.
    virtual void ReservedOperation7();
    // 8: reserved for the plug-in.
    virtual void ReservedOperation8();
    // 9: reserved for the plug-in.
    virtual void ReservedOperation9();
    // 10: reserved for the plug-in.
    virtual void ReservedOperation10();
    // 11: reserved for the plug-in.
    virtual void ReservedOperation11();
    // 12: reserved for the plug-in.
    virtual void ReservedOperation12();
    // 13: the texts of the value described.
    virtual void SetValueTexts(const std::string& valueText, const std::string& detailText);
    // 14: reserved for the plug-in.
    virtual void ReservedOperation14();
    // 15: reserved for the plug-in.
    virtual void ReservedOperation15();
    // 16: reserved for the plug-in.
    virtual void ReservedOperation16();
    // 17: reserved for the plug-in.
    virtual void ReservedOperation17();
    // 18: reserved for the plug-in.
    virtual void ReservedOperation18();
    // 19: reserved for the plug-in.
    virtual void ReservedOperation19();
    // 20: reserved for the plug-in.
    virtual void ReservedOperation20();
    // 21: reserved for the plug-in.
    virtual void ReservedOperation21();
    // 22: a number of the value described.
    virtual void SetNumber(int32_t number);
};

}  // namespace itp
