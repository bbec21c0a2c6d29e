// `CMVRegexOptions`: the token options of a project, an option store with a
// class identity of its own so that it can be stored and re-created by class
// name.
//
// It defines no keys and no defaults: nothing in the engine stores an option
// in it, so in a running engine it stays empty, and whatever it holds is
// reached through the operations of `COptions`.
// Invariants: its stored form is exactly that of `COptions`, under its own
// class name.
// Ownership: the project database creates one named "TokenOptions" and
// deletes it; it is neither read from nor written to the project file.
// Not for production options: those are `COptionsProd` and its subclasses.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/options.h"

class CMVRegexOptions : public COptions {
public:
    static constexpr char kClassName[] = "CMVRegexOptions";
    static constexpr int16_t kClassVersion = 1;

    CMVRegexOptions();
    explicit CMVRegexOptions(const std::string& name);
    ~CMVRegexOptions() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }
};
