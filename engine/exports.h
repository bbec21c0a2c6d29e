// The exported C functions of libkiv_engine.so and the static holder of the
// objects behind them.
//
// Each function keeps its exact exported name (leading underscore included)
// through an asm label; the linker version script engine/kiv_engine.map
// lists them, and engine/kiv_engine.h is the same interface for C hosts.
// The library makes one application object and one interface object when it
// is loaded (`_Init`) and deletes them when it is unloaded (`_Free`); every
// export but `_Init`, `_Free`, `_MV_Get_Api` and `_SetContinueFn` forwards to
// one operation of the interface object.
// Boundary rules: no C++ exception leaves an export (each catches everything,
// hands the text to the kept `OnException` when one is set, and answers
// false, 0 or null); while the objects are absent (after `_Free`, before
// `_Init`) every forwarding export does nothing and answers false, 0 or null,
// except the three version queries, which always answer the engine's version.
// One export at a time: an export called while another one runs (from one
// of its callbacks, or from another thread) does nothing, reports the
// refusal to the `OnException` set through the export and answers false, 0
// or null (the version queries their version); `_MV_Get_Api` is never
// refused. Exports of a single engine still belong to one thread at a time.
#pragma once

#include <memory>

#include "engine/api.h"
#include "foundation/export.h"
#include "foundation/continuefunction.h"

// The process-wide holder of the interface object and the application object,
// in this order; it owns both. Both are null only between `Free` and the
// next `Init`.
class CStaticApi {
public:
    // Makes both objects, like `Init`.
    CStaticApi();
    CStaticApi(const CStaticApi&) = delete;
    CStaticApi& operator=(const CStaticApi&) = delete;
    // Deletes both, like `Free`.
    ~CStaticApi();

    // Nothing while an object exists; else both objects anew for the host
    // program found at /proc/self/exe.
    void Init();
    // The interface object first, then the application object.
    void Free();

    CMV_Api* GetApi() const { return m_api.get(); }
    CMVAppl_Cl* GetAppl() const { return m_appl.get(); }

    // The host's continue function: kept here, so that it also holds between
    // `Free` and the next `Init`, and set on the application object whenever
    // it or the object changes. Answers `function`.
    ContinueFn SetContinueFunction(ContinueFn function);

private:
    std::unique_ptr<CMV_Api> m_api;
    std::unique_ptr<CMVAppl_Cl> m_appl;
    ContinueFn m_continue = nullptr;  // the host's; not owned
};

extern "C" {
KIV_EXPORT void KivInit() __asm__("_Init");
KIV_EXPORT void KivFree() __asm__("_Free");
KIV_EXPORT CMV_Api* KivGetApi() __asm__("_MV_Get_Api");
KIV_EXPORT int KivGetVersionMajor() __asm__("_GetVersionMajor");
KIV_EXPORT int KivGetVersionMinor() __asm__("_GetVersionMinor");
KIV_EXPORT int KivGetVersionRelease() __asm__("_GetVersionRelease");
KIV_EXPORT bool KivIsCommandlineProgram() __asm__("_IsCommandlineProgram");
KIV_EXPORT void KivSetIsCommandlineProgram(bool value) __asm__("_SetIsCommandlineProgram");
KIV_EXPORT void KivSetOnBeginDocument(OnBeginDocumentFn callback) __asm__("_SetOnBeginDocument");
KIV_EXPORT void KivSetOnEndDocument(OnEndDocumentFn callback) __asm__("_SetOnEndDocument");
KIV_EXPORT void KivSetOnEnterProduction(OnEnterProductionFn callback) __asm__(
    "_SetOnEnterProduction");
KIV_EXPORT void KivSetOnExitProduction(OnExitProductionFn callback) __asm__("_SetOnExitProduction");
KIV_EXPORT void KivSetOnAcceptToken(OnAcceptTokenFn callback) __asm__("_SetOnAcceptToken");
KIV_EXPORT void KivSetOnBeginBranch(OnBeginBranchFn callback) __asm__("_SetOnBeginBranch");
KIV_EXPORT void KivSetOnEndBranch(OnEndBranchFn callback) __asm__("_SetOnEndBranch");
KIV_EXPORT void KivSetOnParserMessage(OnParserMessageFn callback) __asm__("_SetOnParserMessage");
KIV_EXPORT void KivSetOnException(OnExceptionFn callback) __asm__("_SetOnException");
KIV_EXPORT void KivSetOnFileSuccess(OnFileSuccessFn callback) __asm__("_SetOnFileSuccess");
KIV_EXPORT void KivSetOnFileError(OnFileErrorFn callback) __asm__("_SetOnFileError");
KIV_EXPORT bool KivLoadProject(const char* path) __asm__("_LoadProject");
KIV_EXPORT bool KivCompileProject() __asm__("_CompileProject");
KIV_EXPORT void KivSetSourceRoot(const char* root) __asm__("_SetSourceRoot");
KIV_EXPORT void KivSetTargetRoot(const char* root) __asm__("_SetTargetRoot");
KIV_EXPORT void KivSetConfigParam(const char* text) __asm__("_SetConfigParam");
KIV_EXPORT bool KivTransformToFileN2One(const char* source, const char* target, bool newScope,
                                        bool lastInput,
                                        const char* extra) __asm__("_TransformToFileN2One");
KIV_EXPORT bool KivTransformToFileOne2One(const char* source, const char* target,
                                          const char* extra) __asm__("_TransformToFileOne2One");
KIV_EXPORT bool KivBackupTransform(const char* source, const char* backup, const char* target,
                                   const char* extra) __asm__("_BackupTransform");
KIV_EXPORT bool KivTransformFile(const char* source, const char* target, bool newScope,
                                 bool lastInput, bool append,
                                 const char* extra) __asm__("_TransformFile");
KIV_EXPORT const char* KivTransformTextToText(const char* text, bool newScope, bool lastInput,
                                              const char* extra) __asm__("_TransformTextToText");
KIV_EXPORT bool KivTransformTextToTree(const char* text, bool newScope, bool lastInput,
                                       const char* extra) __asm__("_TransformTextToTree");
KIV_EXPORT void KivEnableActions(bool on) __asm__("_EnableActions");
// Stores `function` for the interpreter plug-in of the next engine and
// returns it.
KIV_EXPORT ContinueFn KivSetContinueFn(ContinueFn function) __asm__("_SetContinueFn");
}
