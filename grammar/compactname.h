// `CCompactName`: a node's generated name in one heap block of its exact
// size, or none while empty.
//
// Terminals and calls each keep a generated name, and a large grammar has
// hundreds of thousands of them: most are longer than a `std::string` keeps
// inside itself, so each took the string's 32 bytes and a block besides.
// Here the node holds a pointer; the block holds the length, the bytes and
// a closing zero (`CStr` hands the bytes to callers that take a C string).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class CCompactName {
public:
    CCompactName() = default;
    CCompactName(const CCompactName&) = delete;
    CCompactName& operator=(const CCompactName&) = delete;
    ~CCompactName() = default;

    void Assign(const std::string& text)
    {
        if (text.empty()) {
            m_block.reset();
            return;
        }
        const auto size = static_cast<uint32_t>(text.size());
        auto block = std::make_unique<char[]>(sizeof size + text.size() + 1);
        std::memcpy(block.get(), &size, sizeof size);
        std::memcpy(block.get() + sizeof size, text.c_str(), text.size() + 1);
        m_block = std::move(block);
    }
    void Clear() { m_block.reset(); }
    // The name, closed by a zero; "" while empty. Valid until the next change.
    const char* CStr() const { return m_block ? m_block.get() + sizeof(uint32_t) : ""; }
    std::string Str() const
    {
        if (!m_block) return std::string();
        uint32_t size = 0;
        std::memcpy(&size, m_block.get(), sizeof size);
        return std::string(m_block.get() + sizeof size, size);
    }

private:
    std::unique_ptr<char[]> m_block;  // length, bytes, zero; null while empty
};
