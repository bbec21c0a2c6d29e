// The working half of the plug-in: binding the engine library, loading and
// compiling the user's project, judging mail parts by the project's output,
// and the check log.
#pragma once

#include <string>

namespace kivfilter {

constexpr int kEngineVersionMajor = 1;
constexpr int kEngineVersionMinor = 7;
constexpr int kEngineVersionRelease = 5;
constexpr std::size_t kMaxCheckedLength = 1000000;
constexpr const char* kEngineFileName = "kiv_engine.dll";
// Seconds a check may run unless the setting "TimeLimit" holds a whole number above 0.
constexpr int kDefaultTimeLimit = 10;

// The functions of the info record (the settings dialog has a file of its own).
int PluginStart();
void PluginFinish();
int NotifyNewMail();
int CheckTextPart(int unused, const char* text);
int CheckHtmlPart(int unused, const char* text);
int CheckCompleteMail(int unused, const char* text);

// 1 not spam, -1 spam, 0 no opinion.
int CheckMailPart(const char* text, const char* partName);

bool LoadEngine();
bool BindEngine();
bool EngineBound();
bool CheckEngineVersion();
bool LoadAndCompileProject(const std::string& path);
void CopyDataFolder(const std::string& source);
// Hands `text` to the engine's configuration parameter (the log path the
// project sees); nothing while the engine is not bound.
void SetEngineConfigParam(const std::string& text);
// Reads "LogPath" and "Log" (each kept when it can be read); logging is on
// when both can be read and "Log" is "1".
void ReadLoggingSettings();

// Reads "TimeLimit": a whole number of seconds above 0, else the default.
void ReadTimeLimitSetting();
// The engine's continue function: false once the running check has used up
// its time (marked as stopped), true outside a check.
bool ContinueCheck();

// "Message_", the start stamp, "_" and the mail counter.
std::string MailName();

// The callbacks handed to the engine.
extern "C" void OnParserMessageFlag(const char* text, int start, int end, const char* production,
                                    const char* symbol, int kind, int code);
extern "C" void OnEngineException(const char* text);

}  // namespace kivfilter
