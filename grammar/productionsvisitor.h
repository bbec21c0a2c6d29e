// The six visitor interfaces through which the grammar analysis walks the
// production graphs, and the stop test of the passes.
//
// A pass derives from one interface and hands itself to a node's `Accept`;
// the node calls the `Visit` for its own class (an inclusion reaches the
// inclusion's `Visit`, never the call's). The interfaces differ only in what
// `Visit` takes besides the node and what it answers. Each declares one
// `Visit` per node class, in a binding order: CProduction, COND, LINK, NT,
// ALT, OPT, OREP, REP, T, IF, BR, SEM, INCL, COUNT, SKIP, ANY.
// Invariants: `m_bStopped` is set only by `TestContinue` (and the pass's own
// constructor); the scope interface has no `TestContinue`.
// Ownership: a visitor owns nothing of the graph it walks; the compiler
// progress it asks is its compilation's, handed to it by the pass.
// The passes themselves belong to the analysis, not here.
#pragma once

#include <cstdint>

#include "interpreter/itp_fwd.h"

class CBSet;
class CCompilerProgressAbstr;
class CProduction;
class CProduction_COND;
class CProduction_LINK;
class CProduction_NT;
class CProduction_ALT;
class CProduction_OPT;
class CProduction_OREP;
class CProduction_REP;
class CProduction_T;
class CProduction_IF;
class CProduction_BR;
class CProduction_SEM;
class CProduction_INCL;
class CProduction_COUNT;
class CProduction_SKIP;
class CProduction_ANY;

// What the compilation's compiler progress answers to its `TestContinue`:
// true while the compilation is to go on; without one (null), true.
bool DoTestContinue(CCompilerProgressAbstr* progress);

// Declares the sixteen `Visit` operations of one interface, in their binding
// order, with the result type and the arguments after the node.
#define KIV_VISITOR_OPERATIONS(Result, ...)                        \
    virtual Result Visit(CProduction* node __VA_ARGS__) = 0;       \
    virtual Result Visit(CProduction_COND* node __VA_ARGS__) = 0;  \
    virtual Result Visit(CProduction_LINK* node __VA_ARGS__) = 0;  \
    virtual Result Visit(CProduction_NT* node __VA_ARGS__) = 0;    \
    virtual Result Visit(CProduction_ALT* node __VA_ARGS__) = 0;   \
    virtual Result Visit(CProduction_OPT* node __VA_ARGS__) = 0;   \
    virtual Result Visit(CProduction_OREP* node __VA_ARGS__) = 0;  \
    virtual Result Visit(CProduction_REP* node __VA_ARGS__) = 0;   \
    virtual Result Visit(CProduction_T* node __VA_ARGS__) = 0;     \
    virtual Result Visit(CProduction_IF* node __VA_ARGS__) = 0;    \
    virtual Result Visit(CProduction_BR* node __VA_ARGS__) = 0;    \
    virtual Result Visit(CProduction_SEM* node __VA_ARGS__) = 0;   \
    virtual Result Visit(CProduction_INCL* node __VA_ARGS__) = 0;  \
    virtual Result Visit(CProduction_COUNT* node __VA_ARGS__) = 0; \
    virtual Result Visit(CProduction_SKIP* node __VA_ARGS__) = 0;  \
    virtual Result Visit(CProduction_ANY* node __VA_ARGS__) = 0;

// The stop flag and `TestContinue` that five of the interfaces share.
#define KIV_VISITOR_STOP_TEST()                                                          \
public:                                                                                  \
    /* Asks the compiler progress; a stop answer sets the stop flag. */                  \
    bool TestContinue();                                                                 \
    bool IsStopped() const { return m_bStopped; }                                        \
    /* The compilation's progress (not owned); null: never asked, always go on. */       \
    void SetProgress(CCompilerProgressAbstr* progress) { m_pProgress = progress; }       \
    CCompilerProgressAbstr* GetProgress() const { return m_pProgress; }                  \
                                                                                         \
protected:                                                                               \
    bool m_bStopped = false;                       /* the compiler progress said stop */ \
    CCompilerProgressAbstr* m_pProgress = nullptr; /* the compilation's; not owned */

class CProductionVisitor {
public:
    virtual ~CProductionVisitor();
    KIV_VISITOR_OPERATIONS(void)
    KIV_VISITOR_STOP_TEST()
};

class CProdVisitorWithReturn {
public:
    virtual ~CProdVisitorWithReturn();
    KIV_VISITOR_OPERATIONS(bool)
    KIV_VISITOR_STOP_TEST()
};

// `Visit` also takes a node: the follow node of the chain being walked.
class CProductionVisitorProdPtr {
public:
    virtual ~CProductionVisitorProdPtr();
    KIV_VISITOR_OPERATIONS(bool, , CProduction* follow)
    KIV_VISITOR_STOP_TEST()
};

// `Visit` also takes a set and a symbol that it fills for its caller, and the
// head whose graph is walked.
class CProductionVisitorSet {
public:
    virtual ~CProductionVisitorSet();
    KIV_VISITOR_OPERATIONS(bool, , CBSet& set, int32_t& symbol, CProduction_LINK* head)
    KIV_VISITOR_STOP_TEST()
};

// `Visit` also takes the head whose graph is walked.
class CProductionVisitorLinkParam {
public:
    virtual ~CProductionVisitorLinkParam();
    KIV_VISITOR_OPERATIONS(bool, , CProduction_LINK* head)
    KIV_VISITOR_STOP_TEST()
};

// `Visit` also takes a scope. No pass implements it; the nodes accept it all the same.
class CProductionVisitorScope {
public:
    virtual ~CProductionVisitorScope();
    KIV_VISITOR_OPERATIONS(void, , itp::CScopeBase* scope)
};

#undef KIV_VISITOR_OPERATIONS
#undef KIV_VISITOR_STOP_TEST
