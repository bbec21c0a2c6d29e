// The records the mail filter host and this plug-in exchange, shared with the
// stand-in host in tools/.
//
// They are laid out natively for x86-64 (pointers are 8 bytes, so the
// compiler pads in front of them); every size field holds `sizeof` of its
// record, and the tests pin the field order with `offsetof`.
#pragma once

#include <cstdint>

extern "C" {

using PluginStartFunction = int (*)();
using PluginVoidFunction = void (*)();
using PluginNewMailFunction = int (*)();
// Each check receives an argument the plug-in does not use and the mail text.
using PluginCheckFunction = int (*)(int, const char*);

// What the host learns of the plug-in; one static instance.
struct SpamCheckPluginInfo {
    int32_t interfaceFirst;   // 0x0806
    int32_t interfaceSecond;  // 0x0908
    char name[80];            // zero-filled
    char author[80];          // zero-filled
    char description[80];     // zero-filled
    PluginStartFunction start;
    PluginVoidFunction finish;
    PluginVoidFunction settingsDialog;
    PluginNewMailFunction newMail;
    PluginCheckFunction checkHtmlPart;
    PluginCheckFunction checkTextPart;
    PluginCheckFunction checkCompleteMail;
};

// One request between host and plug-in, in either direction.
struct ServiceRequest {
    int32_t size;        // sizeof(ServiceRequest)
    const char* target;  // "Junkwarden"
    int32_t code;
    int32_t parameter;
    void* data;
};

// The host's service function, handed to the plug-in with code 0.
using HostServiceFunction = int32_t (*)(ServiceRequest*);

// The data of a translation request: the host writes the translation of
// `text` into `buffer` (at most `bufferSize` bytes, terminator included).
struct TranslateRequest {
    int32_t size;  // sizeof(TranslateRequest)
    const char* text;
    char* buffer;
    int32_t bufferSize;
};

// The data of a setting request: reading fills `value` (at most `valueSize`
// bytes, terminator included); writing stores `value` and has size 0.
struct SettingRequest {
    int32_t size;  // sizeof(SettingRequest)
    void* module;  // the plug-in library's handle
    const char* key;
    char* value;
    int32_t valueSize;
};

using GetSpamCheckPluginInfoFunction = SpamCheckPluginInfo* (*)();
using ReceiveServiceFunction = void* (*)(ServiceRequest*);
}

namespace kivfilter {

constexpr int32_t kInterfaceFirst = 0x0806;
constexpr int32_t kInterfaceSecond = 0x0908;
constexpr const char* kHostTarget = "Junkwarden";

// Codes the host sends to ReceiveService.
constexpr int32_t kReceiveServiceFunction = 0;
constexpr int32_t kReceivePluginName = 1;
constexpr int32_t kReceiveLanguageFile = 4;

// Codes the plug-in sends to the host's service function.
constexpr int32_t kServiceTranslate = 0x10000002;
constexpr int32_t kServiceWriteSetting = 0x10000008;
constexpr int32_t kServiceReadSetting = 0x10000009;
constexpr int32_t kServiceIniFolder = 0x10000013;

constexpr int32_t kTranslationBufferSize = 1024;
constexpr int32_t kSettingBufferSize = 256;
constexpr int32_t kFolderBufferSize = 260;

}  // namespace kivfilter
