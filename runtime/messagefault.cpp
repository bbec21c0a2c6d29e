// The message family's recogniser; see messagefault.h.
#include "runtime/messagefault.h"

#include "runtime/message.h"

namespace morva {

// Rethrows a captured exception to learn its type, then copies the fields shared by the message
// classes into the fault, under a root for the handler that matched.
void DescribeRunMessage(const CMV_Message& message, EFaultRoot root, SFault& fault)
{
    fault.root = root;
    fault.text = message.GetText();
    fault.code = message.m_code;
    fault.start = message.GetStartPos();
    fault.end = message.GetEndPos();
    fault.kind = static_cast<int32_t>(message.GetKind());
    fault.production = message.GetProductionName();
    fault.symbol = message.GetSymbolName();
}

bool RecogniseRunMessage(const std::exception_ptr& error, SFault& fault)
{
    try {
        // `error` must hold an exception; rethrowing a null pointer is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const CMV_ParseError& parse) {
        DescribeRunMessage(parse, EFaultRoot::ParseError, fault);
        fault.table = EHlpCtxKind::Parse;
    } catch (const CMV_SemError& semantic) {
        DescribeRunMessage(semantic, EFaultRoot::SemanticError, fault);
    } catch (const CMV_Exit& exit) {
        DescribeRunMessage(exit, EFaultRoot::Exit, fault);
        fault.exitSuccess = exit.GetSuccess();
    } catch (const CMV_Message& message) {
        // The base class is caught last; placed earlier, it would take the derived messages and
        // lose their roots.
        DescribeRunMessage(message, EFaultRoot::Message, fault);
    } catch (...) {
        // `fault` is still untouched here, so the caller's values stand.
        return false;
    }
    return true;
}

}  // namespace morva
