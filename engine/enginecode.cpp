// The script code of a sub-grammar: parsed into the nodes' machines and
// type-checked. (Being built.)
#include "engine/engine.h"

bool CEngine_Cl::ParseMachines(bool) { return false; }
bool CEngine_Cl::ParseLAActionsOnly() { return false; }
