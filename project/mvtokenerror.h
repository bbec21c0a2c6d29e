// `CMVTokenError`: a regular expression built from the project's tokens that
// cannot be used, and `IDSfromCode`, which names a Boost.Regex failure.
//
// Raised when a token's pattern does not compile or matches the empty text,
// and when a scanner's combined pattern does not compile; the compiler turns
// it into a diagnostic. It carries `CRestoken` ids (a detail and a prefix put
// before it; equal when there is none), the element text holding the fault
// (always 2, the definition text), the page (1 token definition, 25 scanner),
// the position of the fault (0 when unknown) and the token's or scanner's name.
// Invariants: each error owns its name, cut to `kMaxRulenameLength` bytes, in
// a fixed buffer, so copying an error (as throwing does) never allocates or
// fails, and a later error never changes an earlier one's name.
// A plain class, thrown by value and caught by reference: it is not a
// `std::exception`, so `catch (const std::exception&)` does not see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CMVTokenError {
public:
    // The longest rule name kept, in bytes; a longer one is cut.
    static constexpr std::size_t kMaxRulenameLength = 255;
    // The element text that holds a token's definition.
    static constexpr int32_t kDefinitionField = 2;

    CMVTokenError(int32_t id, const std::string& rulename, uint8_t page, int32_t position);
    CMVTokenError(int32_t detailId, int32_t prefixId, const std::string& rulename, uint8_t page,
                  int32_t position);

    // The detail id.
    int32_t IDS() const;
    const char* GetRulename() const;
    int32_t GetPosition() const;
    int32_t GetField() const;
    uint8_t GetPage() const;
    // Always "Tokenerror"; the message is `GetString`.
    const char* what() const;
    // The prefix text followed by the detail text in the current language;
    // the detail text alone when both ids are equal.
    std::string GetString() const;

private:
    int32_t m_detailId;  // `CRestoken` id of the message proper
    int32_t m_prefixId;  // `CRestoken` id of the text put before it; m_detailId when none
    int32_t m_field;     // element text index of the fault
    uint8_t m_page;      // 1 token definition, 25 scanner
    int32_t m_position;  // byte offset of the fault in the pattern or definition, 0 when unknown
    char m_rulename[kMaxRulenameLength + 1];  // zero-terminated name of the token or scanner
};

// The `CRestoken` id of the message for a Boost.Regex error code; 17 "Unknown
// error" for a code without a message of its own.
int32_t IDSfromCode(int8_t code);
