// Preprocessor projects and backups of the application object.
#include "engine/appl.h"
#include "foundation/whaterror.h"

// Placeholder until the preprocessor is built.
void CMVAppl_Cl::PreprocessText(std::string&, const std::string&, const std::string&)
{
    throw CWhatErrorInternal("preprocessor projects are not built yet");
}
