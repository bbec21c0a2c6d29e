// The one translation of a caught exception into an `SFault`; the roots of
// higher folders come in through their recognisers (see fault.h).
#include "foundation/fault.h"

#include <new>

#include <boost/filesystem/exception.hpp>

#include "foundation/whaterror.h"

const std::string& SFault::TextIf(bool named) const
{
    // A function static, because the method returns a reference and a temporary built from the
    // literal would be gone after the return.
    static const std::string unknown = kUnknownFaultText;
    return named ? text : unknown;
}

SFault DescribeFault(const std::exception_ptr& error, FaultRecogniser higher)
{
    SFault fault;
    // Rethrowing a null exception pointer is undefined, so an empty `error` leaves here with the
    // defaults: root Unknown, text "unknown error", code 0.
    if (!error) return fault;
    if (higher && higher(error, fault)) return fault;
    // The first matching handler wins, so a derived class must stand before its base: the three
    // refinements before `CWhatError`, and everything derived from `std::exception` before that
    // handler, or it would end as a plain StandardError.
    try {
        std::rethrow_exception(error);
    } catch (const CUserAbort& abort) {
        fault.root = EFaultRoot::UserAbort;
        fault.text = abort.what();
    } catch (const CWhatErrorSystem& system) {
        fault.root = EFaultRoot::SystemError;
        fault.text = system.what();
        fault.code = system.GetId();
        // `code` is looked up under this kind: with Engine, id 36 leads to page 1500050.
        fault.table = EHlpCtxKind::Engine;
    } catch (const CWhatErrorInternal& internal) {
        fault.root = EFaultRoot::InternalError;
        fault.text = internal.what();
    } catch (const CWhatError& engine) {
        fault.root = EFaultRoot::EngineError;
        fault.text = engine.what();
    } catch (const boost::filesystem::filesystem_error& files) {
        fault.root = EFaultRoot::FileSystemError;
        fault.text = files.what();
    } catch (const std::bad_alloc& memory) {
        fault.root = EFaultRoot::OutOfMemory;
        fault.text = memory.what();
    } catch (const std::exception& standard) {
        fault.root = EFaultRoot::StandardError;
        fault.text = standard.what();
    } catch (const CMVError& diagnostic) {
        fault.root = EFaultRoot::Diagnostic;
        fault.text = diagnostic.GetErrorString();
        // A copy, so the diagnostic outlives the exception object.
        fault.diagnostic = diagnostic;
    } catch (...) {
        // Unknown: the defaults of SFault.
    }
    return fault;
}
