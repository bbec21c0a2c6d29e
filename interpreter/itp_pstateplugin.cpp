/*
 * Holds the run's streams and settings for the interpreter and gives neutral answers to its
 * questions about names. The narrow output goes both to the runtime base and into a field of its
 * own, from which out() answers. A derived oracle overrides the name operations; on this class
 * itself each name counts as unknown and no use is recorded.
 */
#include "interpreter/itp_pstateplugin.h"

#include "runtime/message.h"

CItp_PStatePlugin::CItp_PStatePlugin(bool targetUtf8, std::ostream* output,
                                     std::wostream* wideOutput, std::ostream* further)
    : morva::CMV_ParseStatePlugin<char>(output),
      m_targetUtf8(targetUtf8),
      m_output(output),
      m_wideOutput(wideOutput),
      m_further(further)
{}

CItp_PStatePlugin::~CItp_PStatePlugin() = default;

std::ostream& CItp_PStatePlugin::out()
{
    // The output may be null at construction; this is noticed only here, when a stream is actually
    // asked for.
    if (!m_output)
        throw morva::CMV_Message("no output stream: the plug-in was made without one",
                                 morva::EMessageKind::Message);
    return *m_output;
}

bool CItp_PStatePlugin::IsElement(const std::string&) { return false; }
bool CItp_PStatePlugin::IsFunction(const std::string&) { return false; }
bool CItp_PStatePlugin::IsRValue(const std::string&) { return false; }
// The unnamed tag serves only to select this overload and carries no data.
bool CItp_PStatePlugin::IsRValue(const std::string&, SVariableTag) { return false; }
bool CItp_PStatePlugin::HasParams(const std::string&) { return false; }
uint8_t CItp_PStatePlugin::GetType(const std::string&) { return 0; }
bool CItp_PStatePlugin::AddStartProdUsedByItp(const std::string&) { return false; }
bool CItp_PStatePlugin::AddUsedLookAheadStartProd(const std::string&) { return false; }
bool CItp_PStatePlugin::AddFuncUsedByItp(const std::string&) { return false; }
bool CItp_PStatePlugin::AddVarUsedByItp(const std::string&) { return false; }
