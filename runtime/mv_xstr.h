// A text converted into the XML library's character type, and back.
//
// The XML library's character is a UTF-16 code unit (`char16_t`). Narrow
// engine texts are Windows-1252 bytes and wide texts are UTF-32; both are
// converted explicitly, code point by code point, never by a cast.
// Invariants: `unicodeForm` is zero-terminated and stays valid as long as the
// holder; a wide character that is no Unicode scalar value becomes U+FFFD.
// Back to narrow text, a character that Windows-1252 cannot hold becomes '?'.
// Ownership: the holder owns its converted text; it needs no XML library
// state, so it may live before the library is initialised and after it ends.
// Not for: file contents or other byte streams (the serializer encodes those).
#pragma once

#include <string>

namespace morva {

class XStr {
public:
    explicit XStr(const std::string& text);   // Windows-1252 bytes
    explicit XStr(const std::wstring& text);  // UTF-32 characters
    XStr(const XStr&) = delete;
    XStr& operator=(const XStr&) = delete;

    const char16_t* unicodeForm() const { return m_text.c_str(); }

private:
    std::u16string m_text;
};

// A zero-terminated UTF-16 text (none gives an empty text) as Windows-1252
// bytes; unpaired surrogates and unmappable characters become '?'.
std::string XmlToNarrow(const char16_t* text);

}  // namespace morva
