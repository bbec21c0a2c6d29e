// The plug-in's boundary to the mail filter host: the process-wide plug-in
// state, the answers to the host's requests, the info record, and the
// services the plug-in asks of the host (translation, settings, its ini
// folder) with the folders derived from them.
#pragma once

#include <string>

#include "mailplugin/hostrecords.h"

namespace kivfilter {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 8;
constexpr int kVersionRelease = 6;
constexpr const char* kPluginName = "KIVFilter";
constexpr const char* kNoError = "no error";
constexpr std::size_t kLastErrorLength = 255;

// Check modes and what the parse-error setting reads as.
enum ECheckMode { kCheckText = 0, kCheckHtml = 1, kCheckComplete = 2 };

// Everything the plug-in keeps between the host's calls; one per process.
struct CPluginState {
    void* module = nullptr;
    HostServiceFunction hostService = nullptr;
    bool disabled = false;
    bool outsidePluginsFolder = false;
    bool parserMessageSeen = false;
    bool logging = false;
    std::string lastError;
    char messageBuffer[kTranslationBufferSize] = {};
    std::string projectPath;
    std::string logPath;
    std::string logValue;
    std::string checkValue;
    int checkMode = kCheckText;
    std::string parseErrorValue;
    int parseErrorResult = 0;
    std::string startStamp;
    int mailCounter = 0;
    bool mailChecked = false;
    int timeLimit = 10;         // seconds one check of a mail may run ("TimeLimit")
    bool checkStopped = false;  // the running check was stopped by its time limit
};

CPluginState& State();

// What the library constructor does: keeps `module` and clears the disabled flag.
void AttachPlugin(void* module);
// A fresh state as at load time that keeps `module`.
void InitPluginState(void* module);

// The info record, filled with the plug-in's functions.
SpamCheckPluginInfo* PluginInfo();

// The host's requests: 0 keeps the service function, 1 answers the plug-in's
// name, 4 the German language file's path when asked for and present.
void* ReceiveService(const ServiceRequest* request);

// The translation of `text` (the text itself when none takes place).
std::string TranslateText(const std::string& text);
// The value of `key`; false when the host holds none or an empty one.
bool ReadSetting(const std::string& key, std::string& value);
void WriteSetting(const std::string& key, const std::string& value);
// The folder of the host's ini file; false when it cannot be had.
bool GetHostIniFolder(std::string& folder);
// The ini folder followed by "plugins"; false (after a message) when unknown.
bool GetPluginsFolder(std::string& folder);
// The plug-ins folder followed by "/kivfilter", and "086" while the library
// lies outside that folder; empty when the plug-ins folder is unknown.
std::string GetDataFolder();
// "0.8.6" with dots, "086" without.
std::string PluginVersionText(bool withDots);

// What the settings "Check" and "OnParseError" read as (exact comparison),
// and what is stored for a check mode or a parse-error result.
int CheckModeOf(const std::string& value);         // "HTML" 1, "Complete" 2, anything else 0
const char* CheckSettingOf(int mode);              // "Text", "HTML" or "Complete"
int ParseErrorResultOf(const std::string& value);  // "1" 1, "-1" -1, anything else 0
const char* ParseErrorSettingOf(int result);       // "1", "-1" or "0"

// Translates `message`, puts `path` in place of its first "%s" (textually:
// the translation is never a format), shows it and, when `keepAsLastError`,
// keeps its first 255 characters as last error.
void ShowPluginMessage(const std::string& message, const std::string& path = {},
                       bool keepAsLastError = true);
void SetLastError(const std::string& text);

}  // namespace kivfilter
