// The exports of libkivfilter.so, each under two names (with and without a
// leading underscore), and the library constructor. No exception leaves them.
#include "mailplugin/hostservices.h"
#include "mailplugin/platform.h"

#define KIVFILTER_EXPORT __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void OnLibraryLoad()
{
    try {
        kivfilter::AttachPlugin(kivfilter::Platform().ModuleHandle());
    } catch (...) {
    }
}

SpamCheckPluginInfo* InfoRecord() noexcept
{
    try {
        return kivfilter::PluginInfo();
    } catch (...) {
        return nullptr;
    }
}

void* AnswerService(ServiceRequest* request) noexcept
{
    try {
        return kivfilter::ReceiveService(request);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" {
KIVFILTER_EXPORT SpamCheckPluginInfo* KivGetSpamCheckPluginInfo() __asm__("GetSpamCheckPluginInfo");
KIVFILTER_EXPORT SpamCheckPluginInfo* KivGetSpamCheckPluginInfoU() __asm__("_GetSpamCheckPluginInfo");
KIVFILTER_EXPORT void* KivReceiveService(ServiceRequest* request) __asm__("ReceiveService");
KIVFILTER_EXPORT void* KivReceiveServiceU(ServiceRequest* request) __asm__("_ReceiveService");

SpamCheckPluginInfo* KivGetSpamCheckPluginInfo() { return InfoRecord(); }
SpamCheckPluginInfo* KivGetSpamCheckPluginInfoU() { return InfoRecord(); }
void* KivReceiveService(ServiceRequest* request) { return AnswerService(request); }
void* KivReceiveServiceU(ServiceRequest* request) { return AnswerService(request); }
}
