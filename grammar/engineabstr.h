// `CEngineAbstr`: the target of the nodes' dispatch-form `Step`, one step
// operation per node kind, and the small record each answers.
//
// A node's dispatch form calls the operation for its own kind with itself
// and answers the result unchanged. Nothing in these libraries drives it; an
// engine implements all sixteen, a stepping caller outside may do more.
// The order of the operations is fixed (its own, not the visitors' order).
#pragma once

#include <cstdint>

class CProduction;
class CProduction_LINK;
class CProduction_COND;
class CProduction_T;
class CProduction_IF;
class CProduction_BR;
class CProduction_NT;
class CProduction_ALT;
class CProduction_OPT;
class CProduction_OREP;
class CProduction_REP;
class CProduction_SEM;
class CProduction_INCL;
class CProduction_COUNT;
class CProduction_SKIP;
class CProduction_ANY;

struct SEngineStepResult {
    CProduction* node;  // what the target names, may be null
    int32_t code;       // the target's answer code
};

class CEngineAbstr {
public:
    virtual ~CEngineAbstr();
    virtual SEngineStepResult Step(CProduction& node) = 0;
    virtual SEngineStepResult Step(CProduction_LINK& node) = 0;
    virtual SEngineStepResult Step(CProduction_COND& node) = 0;
    virtual SEngineStepResult Step(CProduction_T& node) = 0;
    virtual SEngineStepResult Step(CProduction_IF& node) = 0;
    virtual SEngineStepResult Step(CProduction_BR& node) = 0;
    virtual SEngineStepResult Step(CProduction_NT& node) = 0;
    virtual SEngineStepResult Step(CProduction_ALT& node) = 0;
    virtual SEngineStepResult Step(CProduction_OPT& node) = 0;
    virtual SEngineStepResult Step(CProduction_OREP& node) = 0;
    virtual SEngineStepResult Step(CProduction_REP& node) = 0;
    virtual SEngineStepResult Step(CProduction_SEM& node) = 0;
    virtual SEngineStepResult Step(CProduction_INCL& node) = 0;
    virtual SEngineStepResult Step(CProduction_COUNT& node) = 0;
    virtual SEngineStepResult Step(CProduction_SKIP& node) = 0;
    virtual SEngineStepResult Step(CProduction_ANY& node) = 0;
};
