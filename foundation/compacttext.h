// `CCompactText`: a text held in one machine word.
//
// Every element of a project and every node of a compiled grammar carries a
// name and a text; a large grammar has hundreds of thousands of nodes, most
// with an empty text and a short name. A `std::string` takes 32 bytes for
// each. Here the word is zero for an empty text; a text of up to
// `kInlineMax` bytes lives inside the word itself (its first byte holds the
// length and a tag bit, the bytes follow, a zero closes them); a longer one
// lives in one heap block of its size (length, bytes, closing zero), the word
// holding the block's address. Blocks come from `operator new`, aligned to at
// least two, so an address never has the tag bit.
// A text may hold zero bytes: the length, not the first zero, ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the compact text keeps its tag in the word's lowest byte");

class CCompactText {
public:
    // The longest text kept inside the word: its first byte is the tag and
    // the length, its last byte the closing zero.
    static constexpr size_t kInlineMax = sizeof(uintptr_t) - 2;

    CCompactText() = default;
    explicit CCompactText(std::string_view text) { Set(text); }
    CCompactText(const CCompactText& other) { Set(other.View()); }
    CCompactText& operator=(const CCompactText& other)
    {
        if (this != &other) Assign(other.View());
        return *this;
    }
    CCompactText& operator=(std::string_view text)
    {
        Assign(text);
        return *this;
    }
    ~CCompactText() { Release(); }

    void Assign(std::string_view text)
    {
        // The text may be a view of this one: copy it before letting go.
        CCompactText made(text);
        Swap(made);
    }
    void Clear()
    {
        Release();
        m_word = 0;
    }
    void Swap(CCompactText& other) noexcept
    {
        const uintptr_t word = m_word;
        m_word = other.m_word;
        other.m_word = word;
    }

    bool Empty() const { return m_word == 0; }
    size_t Size() const
    {
        if (m_word == 0) return 0;
        if (IsInline()) return (m_word & 0xffU) >> 1U;
        size_t size = 0;
        std::memcpy(&size, Block(), sizeof size);
        return size;
    }
    // The bytes, closed by a zero; "" while empty. Valid until the next change.
    const char* CStr() const
    {
        // Most names are short: the inline case is tested first.
        if (IsInline()) return reinterpret_cast<const char*>(&m_word) + 1;
        if (m_word == 0) return "";
        return Block() + sizeof(size_t);
    }
    std::string_view View() const { return std::string_view(CStr(), Size()); }
    std::string Str() const { return std::string(View()); }

private:  // NOLINTBEGIN(performance-no-int-to-ptr): the word holds an address
    bool IsInline() const { return (m_word & 1U) != 0; }
    const char* Block() const { return reinterpret_cast<const char*>(m_word); }

    // Fills an empty word.
    void Set(std::string_view text)
    {
        if (text.empty()) return;
        if (text.size() <= kInlineMax) {
            // Length and tag in the lowest byte, the bytes after it; the
            // bytes not written stay zero and close the text.
            char bytes[sizeof m_word] = {};
            bytes[0] = static_cast<char>((text.size() << 1U) | 1U);
            std::memcpy(bytes + 1, text.data(), text.size());
            std::memcpy(&m_word, bytes, sizeof m_word);
            return;
        }
        const size_t size = text.size();
        char* block = new char[sizeof size + text.size() + 1];
        std::memcpy(block, &size, sizeof size);
        std::memcpy(block + sizeof size, text.data(), text.size());
        block[sizeof size + text.size()] = '\0';
        m_word = reinterpret_cast<uintptr_t>(block);
    }
    void Release() noexcept
    {
        if (m_word != 0 && !IsInline()) delete[] reinterpret_cast<char*>(m_word);
    }  // NOLINTEND(performance-no-int-to-ptr)

    uintptr_t m_word = 0;  // zero, an inline text (tag bit set) or a block's address
};
