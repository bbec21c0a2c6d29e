// Preprocessor projects and backups of the application object.
#include "engine/appl.h"
#include "foundation/whaterror.h"

// Placeholders until the preprocessor and backups are built.
void CMVAppl_Cl::Preprocess() { throw CWhatErrorInternal("preprocessor projects are not built yet"); }

void CMVAppl_Cl::PreprocessText(std::string&, const std::string&, const std::string&)
{
    throw CWhatErrorInternal("preprocessor projects are not built yet");
}

const char* CMVAppl_Cl::Preprocess(const std::string&, const std::string&, const std::string&,
                                   const std::string&, bool*)
{
    throw CWhatErrorInternal("preprocessor projects are not built yet");
}

bool CMVAppl_Cl::Backup(const std::string&, const std::string&)
{
    throw CWhatErrorInternal("backups are not built yet");
}

bool CMVAppl_Cl::BackupTransform(const std::string&, const std::string&, const std::string&,
                                 const std::string&)
{
    throw CWhatErrorInternal("backups are not built yet");
}
