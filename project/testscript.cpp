/*
 * Keeps a file-scope factory object for CTestScript and passes reading and writing straight on to
 * CFunctionScript, adding no stored fields; the constructor, destructor and both serialisation
 * methods run through Traced.
 */
#include "project/testscript.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CTestScript> g_testScriptFactory;
}  // namespace

CTestScript::CTestScript()
{
    Traced("CTestScript::CTestScript", trace::kMethod, [] {});
}

CTestScript::~CTestScript()
{
    Traced("CTestScript::~CTestScript", trace::kMethod, [] {});
}

void CTestScript::SerRead(CSerReader& reader)
{
    Traced("CTestScript::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CTestScript::SerWrite(CSerWriter& writer) const
{
    Traced("CTestScript::SerWrite", trace::kMethod, [&] { CFunctionScript::SerWrite(writer); });
}
