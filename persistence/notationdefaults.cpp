#include "persistence/notationdefaults.h"

#include <cassert>

namespace {
// Constant-initialised, so valid before any static constructor registers.
// Process-wide: a downward hook that notation/'s static registration sets at
// load, the same for every application, and constant after it.
CNotationDefaults* g_current = nullptr;
}  // namespace

CNotationDefaults* CNotationDefaults::Current() { return g_current; }

CNotationDefaultsRegistration::CNotationDefaultsRegistration(CNotationDefaults& receiver)
    : m_receiver(&receiver), m_previous(g_current)
{
    g_current = m_receiver;
}

CNotationDefaultsRegistration::~CNotationDefaultsRegistration()
{
    assert(g_current == m_receiver && "notation-default registrations end in reverse order");
    g_current = m_previous;
}
