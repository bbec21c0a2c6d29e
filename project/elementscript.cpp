#include "project/elementscript.h"

#include "foundation/trace.h"
#include "interpreter/machinecallable.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CElementScript> g_factory;
}  // namespace

CElementScript::CElementScript()
{
    Traced("CElementScript::CElementScript", trace::kMethod, [] {});
}

CElementScript::~CElementScript()
{
    Traced("CElementScript::~CElementScript", trace::kMethod, [&] { m_machine.reset(); });
}

void CElementScript::SerRead(CSerReader& reader)
{
    Traced("CElementScript::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CElementScript::SerWrite(CSerWriter& writer) const
{
    Traced("CElementScript::SerWrite", trace::kMethod,
           [&] { CFunctionScript::SerWrite(writer); });
}

bool CElementScript::IsFunTable() const
{
    return Traced("CElementScript::IsFunTable", trace::kMethod,
                  [&] { return TestOption(kFunTableBit); });
}

bool CElementScript::HasParameterDecl(bool /*interpretable*/) const
{
    return Traced("CElementScript::HasParameterDecl", trace::kMethod, [] { return false; });
}

int32_t CElementScript::GetInterpreterCodeStart() const
{
    return Traced("CElementScript::GetInterpreterCodeStart", trace::kMethod,
                  [] { return int32_t{0}; });
}

int32_t CElementScript::GetReturntype() const
{
    return Traced("CElementScript::GetReturntype", trace::kMethod, [&] {
        return m_machine ? static_cast<int32_t>(m_machine->GetReturntype()) : 0;
    });
}

void CElementScript::Reset()
{
    Traced("CElementScript::Reset", trace::kMethod, [&] {
        m_checked = false;
        m_machine.reset();
    });
}
