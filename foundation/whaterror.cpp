/*
 * Each constructor passes its whole text down to the base class, where one helper cuts it before
 * std::runtime_error stores it.
 */
#include "foundation/whaterror.h"

#include "foundation/language.h"

namespace {
std::string Clip(const std::string& text)
{
    return text.size() <= CWhatError::kMaxWhatLength ? text
                                                     : text.substr(0, CWhatError::kMaxWhatLength);
}
}  // namespace

CWhatError::CWhatError(const std::string& text) : std::runtime_error(Clip(text)) {}
CWhatError::~CWhatError() = default;

// The prefix counts towards the limit: it takes 17 of the 255 bytes, so at most 238 bytes of the
// detail survive.
CWhatErrorInternal::CWhatErrorInternal(const std::string& detail)
    : CWhatError("Internal error : " + detail)
{}
CWhatErrorInternal::~CWhatErrorInternal() = default;

CWhatErrorSystem::CWhatErrorSystem(const std::string& text, int32_t id) : CWhatError(text), m_id(id)
{}
CWhatErrorSystem::~CWhatErrorSystem() = default;

CUserAbort::CUserAbort()
    : CWhatError(GetCurrentLanguage() == ELanguage::German ? "Benutzerabbruch" : "User abort")
{}
CUserAbort::~CUserAbort() = default;
