// The project folder's recogniser; see projectfault.h.
#include "project/projectfault.h"

#include "interpreter/interpreterfault.h"
#include "project/mvtokenerror.h"

// An `exception_ptr` shows its type only when rethrown, so `error` must not be null. Any type but
// a token error ends in the empty handler and goes on to the interpreter's recogniser.
bool RecogniseProjectFault(const std::exception_ptr& error, SFault& fault)
{
    try {
        std::rethrow_exception(error);
    } catch (const CMVTokenError& token) {
        fault.root = EFaultRoot::TokenError;
        fault.text = token.what();
        fault.detail = token.GetString();
        fault.code = token.IDS();
        fault.table = EHlpCtxKind::Token;
        fault.start = token.GetPosition();
        // An empty range: position 12 gives start 12, end 12.
        fault.end = token.GetPosition();
        fault.field = token.GetField();
        fault.page = token.GetPage();
        fault.rulename = token.GetRulename();
        return true;
    } catch (...) {
    }
    return RecogniseInterpreterFault(error, fault);
}
