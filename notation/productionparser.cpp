#include "notation/productionparser.h"

#include <loki/Singleton.h>

namespace morva {

namespace {
using CProductionParserHolder = Loki::SingletonHolder<CProductionParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CProductionParser& g_instanceAtLoad = CProductionParser::Instance();
}  // namespace

CProductionParser::CProductionParser() = default;

CProductionParser& CProductionParser::Instance() { return CProductionParserHolder::Instance(); }

void CProductionParser::SetDefaultInterpretable(bool value)
{
    m_bDefaultInterpretable = value;
    m_bInterpretable = value;
}

void CProductionParser::SetDefaultExportable(bool value)
{
    m_bDefaultExportable = value;
    m_bExportable = value;
}

void CProductionParser::SetDefaultCaseSensitive(bool value)
{
    m_bDefaultCaseSensitive = value;
    m_bCaseSensitive = value;
}

void CProductionParser::SetDefaultPossibleAttrMismatchWarning(bool value)
{
    m_bDefaultPossibleAttrMismatchWarning = value;
}

}  // namespace morva
