// File runs of the application object.
#include "engine/appl.h"
#include "foundation/whaterror.h"

// Placeholders until file runs are built.
bool CMVAppl_Cl::TransformSource(const std::string&, const std::string&, bool, bool, bool,
                                 const std::string&)
{
    throw CWhatErrorInternal("file runs are not built yet");
}

bool CMVAppl_Cl::TransformSourceTarget(const std::string&, const std::string&, const std::string&)
{
    throw CWhatErrorInternal("file runs are not built yet");
}
