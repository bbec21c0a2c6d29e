/*
 * Maps an error code to a fixed text, which `what` returns alone and `Explain` passes on joined to
 * the exception's own message.
 */
#include "persistence/objectex.h"

#include <array>

#include "foundation/trace.h"

namespace {
constexpr std::array<const char*, 10> kCodeTexts = {
    "Ok",
    "bad version",
    "cannot create dynamically",
    "string size exceeds maximum size",
    "file error",
    "file corrupt",
    "internal error",
    "cannot read CSerObject containing container element",
    "cannot write CSerObject containing container element",
    "serialize error",
};
// Ties the table to the last code, `SerializeError`; a text added or dropped alone stops the
// build. The order of the texts is not checked.
static_assert(kCodeTexts.size() == static_cast<std::size_t>(CObjectEx::ECode::SerializeError) + 1,
              "one text per code");
constexpr const char* kUnexpectedCodeText = "unexpected CSerObject exception";
// `Explain` passes this number with every text.
constexpr int32_t kExplainNumber = 1;
}  // namespace

CExplainError::~CExplainError() = default;

CObjectEx::CObjectEx(ECode code, const std::string& message) : CExplainError(message), m_code(code)
{}

CObjectEx::~CObjectEx() = default;

const char* CObjectEx::CodeText(ECode code)
{
    const auto index = static_cast<int32_t>(code);
    // A number cast to the code type may lie outside the table: -1 and 10 both get the fallback
    // text.
    if (index < 0 || index >= static_cast<int32_t>(kCodeTexts.size())) return kUnexpectedCodeText;
    return kCodeTexts[static_cast<std::size_t>(index)];
}

// Returns a string literal, so the pointer stays valid after the exception is gone.
const char* CObjectEx::what() const noexcept { return CodeText(m_code); }

void CObjectEx::Explain(CExplainReceiver& receiver) const
{
    // Joined without a separator: message "Load: " with code 4 gives "Load: file error".
    Traced("CObjectEx::Explain", trace::kMethod,
           [&] { receiver.Receive(GetMessage() + CodeText(m_code), kExplainNumber); });
}
