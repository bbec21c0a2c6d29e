#include "notation/edittextparser.h"

#include <loki/Singleton.h>

namespace morva {

namespace {
using CEditTextParserHolder = Loki::SingletonHolder<CEditTextParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CEditTextParser& g_instanceAtLoad = CEditTextParser::Instance();
}  // namespace

CEditTextParser::CEditTextParser() = default;

CEditTextParser& CEditTextParser::Instance() { return CEditTextParserHolder::Instance(); }

void CEditTextParser::SetDefaultInterpretable(bool value)
{
    m_bDefaultInterpretable = value;
    m_bInterpretable = value;
}

void CEditTextParser::SetDefaultExportable(bool value)
{
    m_bDefaultExportable = value;
    m_bExportable = value;
}

}  // namespace morva
