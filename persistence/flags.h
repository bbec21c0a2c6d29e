// `CFlags`: a persisted 32-bit flag word.
//
// Bit n has the value 2 to the power n, for n from 0 to 31. Production
// options and code-piece holders keep their flag words in one; elements use a
// short-lived `CFlags` copy of their option word to set or test one bit.
// Invariant: a bit number above 31 is refused with `std::out_of_range`
// ("bitset") and changes nothing.
// Stored form: the word as a 4-byte unsigned number, whatever the stored version.
// Not a general bit set: token sets have their own, growable type.
#pragma once

#include <cstdint>

#include "persistence/serobject.h"

class CFlags : public CSerObject {
public:
    static constexpr char kClassName[] = "CFlags";
    static constexpr int16_t kClassVersion = 0;
    static constexpr uint32_t kBitCount = 32;

    explicit CFlags(uint32_t word = 0);
    CFlags(const CFlags& other) = delete;
    CFlags& operator=(const CFlags& other);
    ~CFlags() override;
    void swap(CFlags& other);

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    // Sets bit `bit` to `value`; a bit number of 32 or more throws std::out_of_range.
    void SetBit(uint32_t bit, bool value);
    // Whether bit `bit` is set; a bit number of 32 or more throws std::out_of_range.
    bool TestBit(uint32_t bit) const;
    uint32_t GetWord() const { return m_word; }
    void SetWord(uint32_t word) { m_word = word; }

private:
    uint32_t m_word;  // the flag bits
};
