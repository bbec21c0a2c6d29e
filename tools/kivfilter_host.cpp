// kivfilter-host: stands in for the mail filter host on this system. It loads
// a plug-in library as the host does, checks its info record, answers its
// service requests, and has every mail file checked:
//
//   kivfilter-host --plugin LIBRARY --settings FILE [--dictionary FILE]
//                  [--ini-folder FOLDER] [--settings-dialog SCRIPT] MAIL...
//
// Settings are "key=value" lines, written back when the plug-in stores one.
// The dictionary holds "text<TAB>translation" lines ("\n" stands for a line
// end); texts without an entry translate to themselves. Without an ini folder
// the host answers -1 when asked for it. For each mail file it prints
//   NAME: text V, html V, complete V
// where the text and HTML parts are the mail's body (after the first empty
// line) and the complete mail is the whole file. With a settings-dialog
// script (see mailplugin/scriptedform.h), the plug-in's settings dialog plays
// it once after the start, before the first mail.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mailplugin/hostrecords.h"

namespace {

// The command line as ParseArguments read it; the plug-in and the settings file are required, and
// an empty string in the other fields means the option was not given.
struct HostOptions {
    std::string plugin;
    std::string settingsFile;
    std::string dictionaryFile;
    std::string iniFolder;
    std::string dialogScript;  // file of the settings-dialog script; empty: no dialog
    std::vector<std::string> mails;
};

// Global because HostService is handed to the plug-in as a plain function pointer and has no other
// way to reach the host's data. The map is ordered, so the settings file is written back sorted by
// key.
std::map<std::string, std::string> g_settings;
std::map<std::string, std::string> g_dictionary;
HostOptions g_options;

// Reads in binary mode, so line ends reach the plug-in as they are in the file; a file that cannot
// be opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only the pair backslash and "n" is replaced; any other backslash stays, also one at the very
// end. The seven characters of Yes\nNo become six.
std::string Unescape(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

void LoadSettings()
{
    std::ifstream file(g_options.settingsFile);
    std::string line;
    while (std::getline(file, line)) {
        // Split at the first "=", so a value may contain more of them: "a=b=c" stores "b=c" under
        // "a". A line without "=" is skipped and is therefore gone after the next SaveSettings; of
        // two lines with one key the later wins.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            g_settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
}

void SaveSettings()
{
    std::ofstream file(g_options.settingsFile, std::ios::trunc);
    for (const auto& [key, value] : g_settings) file << key << '=' << value << '\n';
}

void LoadDictionary()
{
    if (g_options.dictionaryFile.empty()) return;
    std::ifstream file(g_options.dictionaryFile);
    std::string line;
    while (std::getline(file, line)) {
        // The line is split before unescaping, and the key is unescaped too, because HostService
        // looks up the text as the plug-in sends it, with real line ends.
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            g_dictionary[Unescape(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
    }
}

// Copies `text` into `buffer` of `size` bytes, cut to fit and terminated.
void CopyBounded(char* buffer, int32_t size, const std::string& text)
{
    // The size must be positive before 1 is taken off below; a size of 0 would wrap to a huge
    // length.
    if (buffer == nullptr || size <= 0) return;
    // One byte is kept for the terminator: "settings" into a buffer of 5 copies "sett" and ends it
    // with a zero byte.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Answers the plug-in's requests; RunPlugin hands over its address. The request's code decides
// what `data` points to, so each case casts it differently. The answer is 0 when served and -1 for
// an unknown code, a null request or null data, or something the host does not have.
int32_t HostService(ServiceRequest* request)
{
    if (request == nullptr || request->data == nullptr) return -1;
    switch (request->code) {
    case kivfilter::kServiceTranslate: {
        auto* translate = static_cast<TranslateRequest*>(request->data);
        const std::string text = translate->text != nullptr ? translate->text : "";
        const auto found = g_dictionary.find(text);
        CopyBounded(translate->buffer, translate->bufferSize,
                    found != g_dictionary.end() ? found->second : text);
        return 0;
    }
    case kivfilter::kServiceReadSetting: {
        auto* setting = static_cast<SettingRequest*>(request->data);
        const auto found = g_settings.find(setting->key != nullptr ? setting->key : "");
        // An unknown key leaves the plug-in's buffer untouched; the -1 tells it apart from a
        // setting stored as empty text, which answers 0.
        if (found == g_settings.end()) return -1;
        CopyBounded(setting->value, setting->valueSize, found->second);
        return 0;
    }
    case kivfilter::kServiceWriteSetting: {
        auto* setting = static_cast<SettingRequest*>(request->data);
        if (setting->key == nullptr) return -1;
        g_settings[setting->key] = setting->value != nullptr ? setting->value : "";
        // Saved at every write, not at the end, so the file is up to date even if the plug-in ends
        // the process later.
        SaveSettings();
        return 0;
    }
    case kivfilter::kServiceIniFolder:
        if (g_options.iniFolder.empty()) return -1;
        // Here `data` is the target buffer itself and `parameter` its size, with no record around
        // them.
        CopyBounded(static_cast<char*>(request->data), request->parameter, g_options.iniFolder);
        return 0;
    default:
        return -1;
    }
}

// Fills g_options; false means wrong usage. When an option is repeated its last value counts, and
// every word that does not start with "--" is a mail file.
bool ParseArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option in last place has no value, so it matches none of the option branches and ends
        // at the "--" test, which refuses it. A value itself is taken unseen, even one that starts
        // with "--".
        const bool hasValue = i + 1 < argc;
        if (argument == "--plugin" && hasValue)
            g_options.plugin = argv[++i];
        else if (argument == "--settings" && hasValue)
            g_options.settingsFile = argv[++i];
        else if (argument == "--dictionary" && hasValue)
            g_options.dictionaryFile = argv[++i];
        else if (argument == "--ini-folder" && hasValue)
            g_options.iniFolder = argv[++i];
        else if (argument == "--settings-dialog" && hasValue)
            g_options.dialogScript = argv[++i];
        else if (argument.rfind("--", 0) == 0)
            return false;
        else
            g_options.mails.push_back(argument);
    }
    return !g_options.plugin.empty() && !g_options.settingsFile.empty();
}

// Both spellings of an export; null unless both exist and are the same function's twins.
template <typename Function>
Function BindBoth(void* library, const char* name, const std::string& underscored)
{
    auto plain = reinterpret_cast<Function>(dlsym(library, name));
    auto other = reinterpret_cast<Function>(dlsym(library, underscored.c_str()));
    if (plain == nullptr || other == nullptr) {
        std::cerr << "kivfilter-host: the plug-in does not export " << name << " and "
                  << underscored << '\n';
        return nullptr;
    }
    // The second spelling is only checked for presence here; for the info function, CheckInfo
    // compares what the two spellings answer.
    return plain;
}

bool CheckInfo(const SpamCheckPluginInfo* info, const SpamCheckPluginInfo* twin)
{
    // Stays null while no test fails; the first failing test names the fault. The null test has to
    // come first because the later ones read the record. The three names are fixed arrays that
    // must hold a zero byte within their size: RunPlugin prints `name` as a C string.
    const char* fault = nullptr;
    if (info == nullptr)
        fault = "no info record";
    else if (info != twin)
        fault = "the two spellings answer different info records";
    else if (info->interfaceFirst != kivfilter::kInterfaceFirst ||
             info->interfaceSecond != kivfilter::kInterfaceSecond)
        fault = "wrong interface constants";
    else if (std::memchr(info->name, '\0', sizeof info->name) == nullptr ||
             std::memchr(info->author, '\0', sizeof info->author) == nullptr ||
             std::memchr(info->description, '\0', sizeof info->description) == nullptr)
        fault = "an unterminated name";
    else if (!info->start || !info->finish || !info->settingsDialog || !info->newMail ||
             !info->checkHtmlPart || !info->checkTextPart || !info->checkCompleteMail)
        fault = "a missing function";
    if (fault != nullptr) std::cerr << "kivfilter-host: " << fault << '\n';
    return fault == nullptr;
}

std::string Body(const std::string& mail)
{
    // For "A: b\n\nHi" the empty line is found at 4 and the body starts at 6. A mail without an
    // empty line is passed on whole.
    const std::size_t blank = mail.find("\n\n");
    return blank == std::string::npos ? mail : mail.substr(blank + 2);
}

using SetSettingsScriptFunction = const char* (*)(const char*);

// Hands the plug-in the dialog script; false (after saying why) when the
// plug-in cannot take it.
bool HandDialogScript(void* library)
{
    auto setScript =
        reinterpret_cast<SetSettingsScriptFunction>(dlsym(library, "KivFilterSetSettingsScript"));
    // This export is looked up only when a script was given, so a plug-in without it still runs
    // when no dialog is asked for.
    if (setScript == nullptr) {
        std::cerr << "kivfilter-host: the plug-in takes no settings-dialog script\n";
        return false;
    }
    std::ifstream file(g_options.dialogScript, std::ios::binary);
    if (!file) {
        std::cerr << "kivfilter-host: cannot read " << g_options.dialogScript << '\n';
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Null means the script was accepted, any other answer is the reason for the refusal. The text
    // passed lives only during the call, so a plug-in that plays the script later has to copy it.
    if (const char* refusal = setScript(text.str().c_str())) {
        std::cerr << "kivfilter-host: " << g_options.dialogScript << ": " << refusal << '\n';
        return false;
    }
    return true;
}

// Takes the plug-in through its whole life: bind, check the record, hand over the script, connect
// the service function, start, check the mails, finish. Answers 2 when the setup fails before the
// start, 1 when `start` answers anything but 0, else 0.
int RunPlugin(void* library)
{
    auto info = BindBoth<GetSpamCheckPluginInfoFunction>(library, "GetSpamCheckPluginInfo",
                                                         "_GetSpamCheckPluginInfo");
    auto receive = BindBoth<ReceiveServiceFunction>(library, "ReceiveService", "_ReceiveService");
    if (info == nullptr || receive == nullptr) return 2;
    // Looked up again because BindBoth returns only the plain spelling; it cannot be null here, as
    // BindBoth has already found it.
    auto twin =
        reinterpret_cast<GetSpamCheckPluginInfoFunction>(dlsym(library, "_GetSpamCheckPluginInfo"));
    SpamCheckPluginInfo* record = info();
    if (!CheckInfo(record, twin())) return 2;
    // Handed over before the start, though the dialog plays only after it: a refused script ends
    // the run before the plug-in has started.
    if (!g_options.dialogScript.empty() && !HandDialogScript(library)) return 2;

    ServiceRequest nameRequest{static_cast<int32_t>(sizeof(ServiceRequest)), kivfilter::kHostTarget,
                               kivfilter::kReceivePluginName, 0, nullptr};
    const char* name = static_cast<const char*>(receive(&nameRequest));
    std::cout << "plug-in: " << (name != nullptr ? name : "(no name)") << ' ' << record->name
              << '\n';
    // Sent before `start`, so the plug-in can already read settings and ask for translations while
    // it starts.
    ServiceRequest serviceRequest{static_cast<int32_t>(sizeof(ServiceRequest)),
                                  kivfilter::kHostTarget, kivfilter::kReceiveServiceFunction, 0,
                                  reinterpret_cast<void*>(&HostService)};
    receive(&serviceRequest);

    // A failed start does not stop the run: the dialog, the mails and `finish` still follow, and
    // only the exit code tells.
    const int started = record->start();
    std::cout << "start: " << started << '\n';
    if (!g_options.dialogScript.empty()) {
        record->settingsDialog();
        std::cout << "settings dialog\n";
    }
    for (const std::string& path : g_options.mails) {
        const std::string mail = ReadFile(path);
        const std::string body = Body(mail);
        // Announces each mail before its three checks, so the plug-in can tell where one mail ends
        // and the next begins.
        record->newMail();
        // The text and the HTML check get the same body; the host does not separate the parts of a
        // mail. All three checks receive C strings, so a zero byte in a mail ends what the plug-in
        // sees.
        const int text = record->checkTextPart(0, body.c_str());
        const int html = record->checkHtmlPart(0, body.c_str());
        const int complete = record->checkCompleteMail(0, mail.c_str());
        std::cout << std::filesystem::path(path).filename().string() << ": text " << text
                  << ", html " << html << ", complete " << complete << '\n';
    }
    record->finish();
    return started == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ParseArguments(argc, argv)) {
        std::cerr << "usage: kivfilter-host --plugin LIBRARY --settings FILE [--dictionary FILE]"
                     " [--ini-folder FOLDER] [--settings-dialog SCRIPT] MAIL...\n";
        return 2;
    }
    // Both tables are filled before the library is loaded, as the plug-in may ask for them as soon
    // as it has the service function.
    LoadSettings();
    LoadDictionary();
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of in the middle of a
    // call; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    void* library = dlopen(g_options.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        std::cerr << "kivfilter-host: " << (why != nullptr ? why : "cannot load the plug-in")
                  << '\n';
        return 2;
    }
    const int result = RunPlugin(library);
    // Closed only after RunPlugin has returned: the info record and the bound functions come from
    // the library and must not be used afterwards.
    dlclose(library);
    return result;
}
