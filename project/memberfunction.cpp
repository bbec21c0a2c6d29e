#include "project/memberfunction.h"

#include "foundation/trace.h"
#include "interpreter/machinecallable.h"

CMemberFunction::CMemberFunction(const std::string& name, const std::string& text,
                                 const std::string& params, const std::string& returntype)
    : CFunctionScript(name, text)
{
    Traced("CMemberFunction::CMemberFunction", trace::kMethod, [&] {
        SetParams(params);
        SetReturntype(returntype);
    });
}

CMemberFunction::~CMemberFunction()
{
    Traced("CMemberFunction::~CMemberFunction", trace::kMethod, [&] { m_machine.reset(); });
}
