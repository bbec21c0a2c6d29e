// `CFunctionScript`: a `CRule` with a parameter declaration, a return type and
// a 32-bit option word; the common base of every function-like element
// (production nodes and heads, tokens, element scripts, test scripts, member
// functions).
//
// Invariants: a declaration text is either absent or non-empty (setting an
// empty text removes it); option bit n has the value 2 to the power n, and a
// bit number above 31 is refused with `std::out_of_range` ("bitset") without a
// change. Indexes 4 (return type) and 5 (parameters) extend the indexed access.
// Stored form: the `CRule` texts, parameter text, return-type text (absent
// ones as empty texts), and the option word only when the stored version,
// taken as unsigned, is above 1. A derived class appends its own fields.
// The element owns its texts. The meaning of the option bits belongs to each
// element kind, not to this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "persistence/rule.h"

class CFunctionScript : public CRule {
public:
    static constexpr char kClassName[] = "CFunctionScript";
    static constexpr int16_t kClassVersion = 2;

    CFunctionScript();
    explicit CFunctionScript(const std::string& name);
    CFunctionScript(const std::string& name, const std::string& text);
    CFunctionScript(const std::string& name, const std::string& text, const std::string& comment,
                    const std::string& csqu);
    CFunctionScript& operator=(const CFunctionScript& other);
    ~CFunctionScript() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    // Index 4 is the return type, 5 the parameter declaration; others as `CRule`.
    std::string GetString(int32_t index) const override;
    void SetString(int32_t index, const std::string& text) override;
    int32_t GetStringCount() const override { return kStringCount; }

    virtual void SetOptions(uint32_t word);
    // Sets (true) or clears (false) option bit `bit`.
    virtual void SetOption(uint32_t bit, bool value);
    virtual void ResetOptions();

    void SetParams(const std::string& params);
    std::string GetParams() const;
    bool HasParams() const;
    void SetReturntype(const std::string& returnType);
    std::string GetReturntype() const;
    bool HasReturntype() const;
    uint32_t GetOptions() const;
    bool TestOption(uint32_t bit) const;

private:
    static constexpr int32_t kStringCount = 6;

    // The declarations are rare texts of the script base, each empty when
    // absent: few elements declare any (no node of a compiled grammar does).
    uint32_t m_options = 0;  // option bits; meanings per element kind
};
