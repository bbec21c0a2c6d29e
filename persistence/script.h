// `CScript`: a named text element, the root of the element chain.
//
// A name, a comment and a text, owned by the element. Productions, tokens,
// scripts and option values are all `CScript`s: an option value is a `CScript`
// whose name is the key and whose text is the value. The texts are also
// reached by index (0 name, 1 comment, 2 text; subclasses add more), always
// through the virtual accessors, so an override of `SetName` or `SetText`
// also serves the indexed access.
// Stored form: name, comment, text, whatever the stored version.
// Not for grammar logic: an element only holds and persists its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/compacttext.h"
#include "persistence/serobject.h"

class CScript : public CSerObject {
public:
    static constexpr char kClassName[] = "CScript";
    static constexpr int16_t kClassVersion = 0;

    CScript();
    explicit CScript(const std::string& name);
    CScript(const std::string& name, const std::string& text, const std::string& comment);
    CScript(const CScript& other) = delete;
    CScript& operator=(const CScript& other);
    ~CScript() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    virtual std::string GetName() const;
    // The name without a copy, closed by a zero; valid until it changes.
    const char* StoredName() const { return m_name.CStr(); }
    std::string_view StoredNameView() const { return m_name.View(); }
    virtual void SetName(const std::string& name);
    virtual std::string GetComment() const;
    virtual void SetComment(const std::string& comment);
    virtual std::string GetText() const;
    virtual void SetText(const std::string& text);
    // Index 0 name, 1 comment, 2 text; any other index is an internal error.
    virtual std::string GetString(int32_t index) const;
    virtual void SetString(int32_t index, const std::string& text);
    virtual int32_t GetStringCount() const { return kStringCount; }
    // The text equals `text` byte for byte.
    virtual bool IsText(const std::string& text) const;

protected:
    [[noreturn]] static void ThrowIndexOutOfRange();

    // The texts that few elements have (no node of a compiled grammar has
    // any): the comment here, the consequence of a rule, the declarations
    // of a function script. They share one record, made when the first of
    // them is set and dropped when the last is emptied.
    enum class ERareText : uint8_t { kComment, kCsqu, kReturnType, kParams };
    const std::string& RareText(ERareText which) const;
    bool HasRareText(ERareText which) const { return !RareText(which).empty(); }
    void SetRareText(ERareText which, const std::string& value);

private:
    static constexpr int32_t kStringCount = 3;

    // Name and text in a word each: a compiled grammar's nodes are many,
    // their names short and their texts mostly empty.
    CCompactText m_name;
    static constexpr size_t kRareTextCount = 4;
    struct SRareTexts {
        std::string texts[kRareTextCount];
    };
    std::unique_ptr<SRareTexts> m_rare;  // null while every rare text is empty
    CCompactText m_text;
};
