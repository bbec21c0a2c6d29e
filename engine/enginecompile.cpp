// The compile driver: production texts, sub-grammars and the rounds of
// pending start productions. (Being built.)
#include "engine/engine.h"

bool CEngine_Cl::ParseContextProduction(CProduction_LINK*) { return false; }
bool CEngine_Cl::ParseStartProduction(CProduction_LINK*, bool, int32_t, bool) { return false; }
bool CEngine_Cl::ParseProduction(CProduction_LINK*, bool, int32_t) { return false; }
bool CEngine_Cl::ParseContextSubProduction(bool, int32_t) { return false; }
bool CEngine_Cl::ParseInclusionProduction() { return false; }
bool CEngine_Cl::ParseUsedByItpProductions() { return false; }
bool CEngine_Cl::ParseLookAheadProductions() { return false; }
void CEngine_Cl::FetchCalledProds(CProduction_LINK*, int32_t, VisitedLinks&) {}
void CEngine_Cl::FetchCalledLookAheadProds(CProduction_LINK*, VisitedLinks&) {}
void CEngine_Cl::FinishParserData() {}
void CEngine_Cl::CheckCircularLA() {}
