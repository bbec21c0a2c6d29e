// Test-only: the engine library as a host meets it. `SEngineExports` holds
// all 32 exports of libkiv_engine.so, bound by name with dlsym through the
// pointer types of the public C header, so a suite that uses it links none of
// the engine's objects.
//
// `LoadedEngineExports` opens the library once per process and never closes
// it: the interpreter plug-in that the library loads depends on it. A missing
// library or export throws `std::runtime_error` naming it.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "engine/kiv_engine.h"

struct SEngineExports {
    KivInitFn Init;
    KivFreeFn Free;
    KivGetApiFn GetApi;
    KivGetVersionFn GetVersionMajor;
    KivGetVersionFn GetVersionMinor;
    KivGetVersionFn GetVersionRelease;
    KivIsCommandlineProgramFn IsCommandlineProgram;
    KivSetIsCommandlineProgramFn SetIsCommandlineProgram;
    KivSetOnBeginDocumentFn SetOnBeginDocument;
    KivSetOnEndDocumentFn SetOnEndDocument;
    KivSetOnEnterProductionFn SetOnEnterProduction;
    KivSetOnExitProductionFn SetOnExitProduction;
    KivSetOnAcceptTokenFn SetOnAcceptToken;
    KivSetOnBeginBranchFn SetOnBeginBranch;
    KivSetOnEndBranchFn SetOnEndBranch;
    KivSetOnParserMessageFn SetOnParserMessage;
    KivSetOnExceptionFn SetOnException;
    KivSetOnFileSuccessFn SetOnFileSuccess;
    KivSetOnFileErrorFn SetOnFileError;
    KivLoadProjectFn LoadProject;
    KivCompileProjectFn CompileProject;
    KivSetTextFn SetSourceRoot;
    KivSetTextFn SetTargetRoot;
    KivSetTextFn SetConfigParam;
    KivTransformToFileN2OneFn TransformToFileN2One;
    KivTransformToFileOne2OneFn TransformToFileOne2One;
    KivBackupTransformFn BackupTransform;
    KivTransformFileFn TransformFile;
    KivTransformTextToTextFn TransformTextToText;
    KivTransformTextToTreeFn TransformTextToTree;
    KivEnableActionsFn EnableActions;
    KivSetContinueFnFn SetContinueFn;
};

// The export `name` of the opened `library` into `target`.
template <typename Fn>
void BindEngineExport(void* library, const char* name, Fn& target)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    target = reinterpret_cast<Fn>(symbol);
}

// All exports of the opened `library`.
inline SEngineExports BindEngineExports(void* library)
{
    SEngineExports e{};
    BindEngineExport(library, "_Init", e.Init);
    BindEngineExport(library, "_Free", e.Free);
    BindEngineExport(library, "_MV_Get_Api", e.GetApi);
    BindEngineExport(library, "_GetVersionMajor", e.GetVersionMajor);
    BindEngineExport(library, "_GetVersionMinor", e.GetVersionMinor);
    BindEngineExport(library, "_GetVersionRelease", e.GetVersionRelease);
    BindEngineExport(library, "_IsCommandlineProgram", e.IsCommandlineProgram);
    BindEngineExport(library, "_SetIsCommandlineProgram", e.SetIsCommandlineProgram);
    BindEngineExport(library, "_SetOnBeginDocument", e.SetOnBeginDocument);
    BindEngineExport(library, "_SetOnEndDocument", e.SetOnEndDocument);
    BindEngineExport(library, "_SetOnEnterProduction", e.SetOnEnterProduction);
    BindEngineExport(library, "_SetOnExitProduction", e.SetOnExitProduction);
    BindEngineExport(library, "_SetOnAcceptToken", e.SetOnAcceptToken);
    BindEngineExport(library, "_SetOnBeginBranch", e.SetOnBeginBranch);
    BindEngineExport(library, "_SetOnEndBranch", e.SetOnEndBranch);
    BindEngineExport(library, "_SetOnParserMessage", e.SetOnParserMessage);
    BindEngineExport(library, "_SetOnException", e.SetOnException);
    BindEngineExport(library, "_SetOnFileSuccess", e.SetOnFileSuccess);
    BindEngineExport(library, "_SetOnFileError", e.SetOnFileError);
    BindEngineExport(library, "_LoadProject", e.LoadProject);
    BindEngineExport(library, "_CompileProject", e.CompileProject);
    BindEngineExport(library, "_SetSourceRoot", e.SetSourceRoot);
    BindEngineExport(library, "_SetTargetRoot", e.SetTargetRoot);
    BindEngineExport(library, "_SetConfigParam", e.SetConfigParam);
    BindEngineExport(library, "_TransformToFileN2One", e.TransformToFileN2One);
    BindEngineExport(library, "_TransformToFileOne2One", e.TransformToFileOne2One);
    BindEngineExport(library, "_BackupTransform", e.BackupTransform);
    BindEngineExport(library, "_TransformFile", e.TransformFile);
    BindEngineExport(library, "_TransformTextToText", e.TransformTextToText);
    BindEngineExport(library, "_TransformTextToTree", e.TransformTextToTree);
    BindEngineExport(library, "_EnableActions", e.EnableActions);
    BindEngineExport(library, "_SetContinueFn", e.SetContinueFn);
    return e;
}

// The exports of the library at `path`, opened at the first call; later
// calls answer the same exports whatever path they name.
inline const SEngineExports& LoadedEngineExports(const char* path)
{
    static const SEngineExports engine = [path] {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) throw std::runtime_error(dlerror());
        return BindEngineExports(library);
    }();
    return engine;
}
