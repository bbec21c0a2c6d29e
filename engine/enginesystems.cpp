// Symbol sets and scanners of the sub-grammars. (Being built.)
#include "engine/engine.h"

bool CEngine_Cl::MakeScanner(CProduction_LINK*) { return false; }
bool CEngine_Cl::MakeScannerForAll() { return false; }
bool CEngine_Cl::MakeSystems() { return false; }
bool CEngine_Cl::CompSymbolSetsStart(bool) { return false; }
bool CEngine_Cl::CompSymbolSets(const std::string&, bool) { return false; }
void CEngine_Cl::MakeScanner(CProduction_LINK*, const std::string&) {}
bool CEngine_Cl::MakeInclusionScanner(CProduction_LINK*) { return false; }
