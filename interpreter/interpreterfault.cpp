// The interpreter's recogniser; see interpreterfault.h.
#include "interpreter/interpreterfault.h"

#include "interpreter/mv_mverror.h"
#include "interpreter/sharedlibrary.h"
#include "runtime/messagefault.h"

// Rethrows the error to let the catch clauses sort it by type; `error` must therefore not be null.
bool RecogniseInterpreterFault(const std::exception_ptr& error, SFault& fault)
{
    try {
        std::rethrow_exception(error);
    } catch (const itp::CICppError& interpreter) {
        morva::DescribeRunMessage(interpreter, EFaultRoot::InterpreterError, fault);
        // Set after DescribeRunMessage so that the interpreter's help table is the one that
        // stands.
        fault.table = EHlpCtxKind::Itp;
        fault.field = interpreter.GetFieldIndex();
        fault.function = interpreter.GetFunctionName();
        fault.functionStart = interpreter.GetFunctionStartPos();
        fault.functionEnd = interpreter.GetFunctionEndPos();
        return true;
    } catch (const CSharedLibraryException& library) {
        // Only root and text are filled; the other members keep what the caller put there.
        fault.root = EFaultRoot::SharedLibrary;
        fault.text = library.GetText();
        return true;
    } catch (...) {
    }
    // The empty handler above leads here, and `error` still holds the exception for the next
    // recogniser.
    return morva::RecogniseRunMessage(error, fault);
}
