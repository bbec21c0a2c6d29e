#include "interpreter/codesectionsplitter.h"

#include <cassert>

#include "foundation/whaterror.h"

namespace {
// Constant-initialised, so valid before any static constructor registers.
// Process-wide: a downward hook that notation/'s static registration sets at
// load, the same for every application, and constant after it.
CCodeSectionSplitter* g_current = nullptr;
}  // namespace

CCodeSectionSplitter* CCodeSectionSplitter::Current() { return g_current; }

CCodeSectionSplitter& CCodeSectionSplitter::Required()
{
    if (g_current == nullptr) throw CWhatErrorInternal("no code-section parser is registered");
    return *g_current;
}

CCodeSectionSplitterRegistration::CCodeSectionSplitterRegistration(CCodeSectionSplitter& splitter)
    : m_splitter(&splitter), m_previous(g_current)
{
    g_current = m_splitter;
}

CCodeSectionSplitterRegistration::~CCodeSectionSplitterRegistration()
{
    assert(g_current == m_splitter && "code-section splitter registrations end in reverse order");
    g_current = m_previous;
}
