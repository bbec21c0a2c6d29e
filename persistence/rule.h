// `CRule`: a named text element with a consequence text (`Csqu`).
//
// Adds the consequence to the name, comment and text of `CScript`; index 3 of
// the indexed access reaches it. Base of `CFunctionScript`, and through it of
// productions, tokens and scripts. The element owns its texts.
// Stored form: name, comment, text, consequence, whatever the stored version
// (an element stored with class version 0 is read the same way).
// Not for grammar logic: an element only holds and persists its texts.
#pragma once

#include <string>

#include "persistence/script.h"

class CRule : public CScript {
public:
    static constexpr char kClassName[] = "CRule";
    static constexpr int16_t kClassVersion = 1;

    CRule();
    explicit CRule(const std::string& name);
    CRule(const std::string& name, const std::string& text);
    CRule(const std::string& name, const std::string& text, const std::string& comment,
          const std::string& csqu);
    CRule& operator=(const CRule& other);
    ~CRule() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    // Index 3 is the consequence; the others as `CScript`.
    std::string GetString(int32_t index) const override;
    void SetString(int32_t index, const std::string& text) override;
    int32_t GetStringCount() const override { return kStringCount; }

    std::string GetCsqu() const;
    void SetCsqu(const std::string& csqu);

private:
    static constexpr int32_t kStringCount = 4;
};
