// The exports of libkivfilter.so: the host's two entries, each under two names
// (with and without a leading underscore), the entry by which a host without
// a screen hands the settings dialog a script, and the library constructor.
// No exception leaves them.
#include <string>

#include "mailplugin/hostservices.h"
#include "mailplugin/platform.h"
#include "mailplugin/scriptedform.h"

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

// Keeps the reason of the last refused script for the caller to read.
const char* TakeFormScript(const char* text) noexcept
{
    static std::string refusal;
    try {
        if (text == nullptr) {
            kivfilter::SystemPlatform().UseFormScript(std::nullopt);
            return nullptr;
        }
        kivfilter::CFormScript script;
        std::string error;
        if (!kivfilter::ParseFormScript(text, script, error)) {
            refusal = error;
            return refusal.c_str();
        }
        kivfilter::SystemPlatform().UseFormScript(std::move(script));
        return nullptr;
    } catch (...) {
        return "the script could not be taken";
    }
}

}  // namespace

extern "C" {
KIVFILTER_EXPORT SpamCheckPluginInfo* KivGetSpamCheckPluginInfo() __asm__("GetSpamCheckPluginInfo");
KIVFILTER_EXPORT SpamCheckPluginInfo* KivGetSpamCheckPluginInfoU() __asm__(
    "_GetSpamCheckPluginInfo");
KIVFILTER_EXPORT void* KivReceiveService(ServiceRequest* request) __asm__("ReceiveService");
KIVFILTER_EXPORT void* KivReceiveServiceU(ServiceRequest* request) __asm__("_ReceiveService");
// Every later settings dialog plays `script` (the text of a form script) in
// place of the default form; null goes back to the default form. Answers null
// when the script is taken, else why it is not (valid until the next call).
KIVFILTER_EXPORT const char* KivFilterSetSettingsScript(const char* script);

SpamCheckPluginInfo* KivGetSpamCheckPluginInfo() { return InfoRecord(); }
SpamCheckPluginInfo* KivGetSpamCheckPluginInfoU() { return InfoRecord(); }
void* KivReceiveService(ServiceRequest* request) { return AnswerService(request); }
void* KivReceiveServiceU(ServiceRequest* request) { return AnswerService(request); }
const char* KivFilterSetSettingsScript(const char* script) { return TakeFormScript(script); }
}
