/*
 * Carries the exchange between the plug-in and its mail filter host: it fills the record of
 * callbacks the host runs, answers the host's requests, and wraps the plug-in's own requests for
 * translations, settings and the ini folder. Everything works on one shared plug-in state. The
 * host has to hand over its service function through ReceiveService first; until then texts come
 * back untranslated, reads and folder lookups answer false, and writes do nothing. Folder lookups
 * build on each other, from ini folder to plugins folder to data folder. Messages are translated
 * before they reach the platform, and small converters map setting texts to codes and back.
 */
#include "mailplugin/hostservices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "mailplugin/mailchecks.h"
#include "mailplugin/platform.h"
#include "mailplugin/settingsdialog.h"

namespace kivfilter {

namespace {

constexpr std::size_t kMaxTranslatedLength = 767;  // longer texts are not sent
constexpr unsigned kGermanLanguage = 7;
constexpr const char* kLanguageFileName = "kivfilter.language";

// Built on first use: the library constructor may run before the globals of
// this file are initialised.
CPluginState& TheState()
{
    static CPluginState state;
    return state;
}

// Copies `text` into `buffer` of `size` bytes, cut to fit and terminated.
void CopyBounded(char* buffer, std::size_t size, const std::string& text)
{
    // One byte is kept for the terminator, so `size` must be at least 1: a 5-byte text in a 4-byte
    // buffer leaves 3 bytes and the zero.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Sends one request to the host; false when there is no service function.
bool SendRequest(int32_t code, int32_t parameter, void* data, int32_t& result)
{
    // `result` stays untouched here, so callers that look at it set a failing value beforehand.
    if (TheState().hostService == nullptr) return false;
    ServiceRequest request{static_cast<int32_t>(sizeof(ServiceRequest)), kHostTarget, code,
                           parameter, data};
    result = TheState().hostService(&request);
    return true;
}

void FillInfo(SpamCheckPluginInfo& info)
{
    // Clearing the record first also supplies the terminators: each strncpy below writes at most
    // one byte less than its field.
    info = SpamCheckPluginInfo{};
    info.interfaceFirst = kInterfaceFirst;
    info.interfaceSecond = kInterfaceSecond;
    std::strncpy(info.name, "KIV Filter", sizeof info.name - 1);
    std::strncpy(info.author, "The Morvane developers", sizeof info.author - 1);
    std::strncpy(info.description, "Parses your e-mails to detect some spam.",
                 sizeof info.description - 1);
    // The host calls these directly: no exception may reach it.
    info.start = []() -> int {
        try {
            return PluginStart();
        } catch (...) {
            return -1;
        }
    };
    info.finish = [] {
        try {
            PluginFinish();
        } catch (...) {
        }
    };
    info.settingsDialog = [] {
        try {
            ShowSettingsDialog();
        } catch (...) {
        }
    };
    info.newMail = []() -> int {
        try {
            return NotifyNewMail();
        } catch (...) {
            return 0;
        }
    };
    info.checkHtmlPart = [](int unused, const char* text) -> int {
        try {
            return CheckHtmlPart(unused, text);
        } catch (...) {
            return 0;
        }
    };
    info.checkTextPart = [](int unused, const char* text) -> int {
        try {
            return CheckTextPart(unused, text);
        } catch (...) {
            return 0;
        }
    };
    info.checkCompleteMail = [](int unused, const char* text) -> int {
        try {
            return CheckCompleteMail(unused, text);
        } catch (...) {
            return 0;
        }
    };
}

}  // namespace

CPluginState& State() { return TheState(); }

// Puts the whole state back to its defaults, dropping the host's service function too, and then
// sets the module handle. AttachPlugin changes just two fields and keeps the rest.
void InitPluginState(void* module)
{
    TheState() = CPluginState{};
    TheState().module = module;
}

void AttachPlugin(void* module)
{
    TheState().module = module;
    TheState().disabled = false;
}

// Every call refills and returns the same static record, so the pointer the host holds stays valid
// and the caller must not free it.
SpamCheckPluginInfo* PluginInfo()
{
    static SpamCheckPluginInfo info;
    FillInfo(info);
    return &info;
}

void* ReceiveService(const ServiceRequest* request)
{
    if (request == nullptr) return nullptr;
    switch (request->code) {
    case kReceiveServiceFunction:
        TheState().hostService = reinterpret_cast<HostServiceFunction>(request->data);
        return nullptr;
    case kReceivePluginName:
        return const_cast<char*>(kPluginName);
    case kReceiveLanguageFile: {
        // The language number travels in the pointer itself, so `data` is converted and not
        // dereferenced here.
        const auto language = static_cast<unsigned>(reinterpret_cast<uintptr_t>(request->data));
        // The low ten bits hold the primary language and the bits above them the regional variant:
        // 0x0407 and 0x0807 both give 7 and pass, while 0x0409 gives 9 and is refused.
        if ((language & 0x3FFu) != kGermanLanguage) return nullptr;
        // Kept for the host, which reads the text after this call returns.
        static std::string languageFile;
        const std::string folder = GetDataFolder();
        if (folder.empty()) return nullptr;
        std::error_code error;
        const std::filesystem::path file = std::filesystem::path(folder) / kLanguageFileName;
        // The error-code overload turns a failed file lookup into "no language file" where the
        // other overload would throw.
        if (!std::filesystem::is_regular_file(file, error)) return nullptr;
        languageFile = file.string();
        return const_cast<char*>(languageFile.c_str());
    }
    default:
        return nullptr;
    }
}

// Returns the host's translation, or `text` itself when there is no service function or the text
// is too long. The host's result code is ignored; what the buffer holds afterwards decides.
std::string TranslateText(const std::string& text)
{
    if (TheState().hostService == nullptr || text.size() > kMaxTranslatedLength) return text;
    // A host that writes nothing leaves the text itself.
    CopyBounded(TheState().messageBuffer, sizeof(TheState().messageBuffer), text);
    TranslateRequest translate{static_cast<int32_t>(sizeof(TranslateRequest)), text.c_str(),
                               TheState().messageBuffer,
                               static_cast<int32_t>(sizeof(TheState().messageBuffer))};
    int32_t ignored = 0;
    SendRequest(kServiceTranslate, 0, &translate, ignored);
    // Ends the text inside the buffer even if the host filled it to the last byte.
    TheState().messageBuffer[sizeof(TheState().messageBuffer) - 1] = '\0';
    return TheState().messageBuffer;
}

// `value` changes only on success, so a caller can load it with a default first. An empty setting
// counts as missing, and at most 255 bytes are read.
bool ReadSetting(const std::string& key, std::string& value)
{
    char buffer[kSettingBufferSize] = {};
    SettingRequest setting{static_cast<int32_t>(sizeof(SettingRequest)), TheState().module,
                           key.c_str(), buffer, kSettingBufferSize};
    int32_t result = -1;
    if (!SendRequest(kServiceReadSetting, 0, &setting, result)) return false;
    buffer[sizeof buffer - 1] = '\0';
    if (result != 0 || buffer[0] == '\0') return false;
    value = buffer;
    return true;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): key then value, as a setting reads
void WriteSetting(const std::string& key, const std::string& value)
{
    std::string stored = value;  // the host gets a writable copy it must not keep
    // The size of 0 marks the request as a write, so the host takes `value` as input.
    SettingRequest setting{static_cast<int32_t>(sizeof(SettingRequest)), TheState().module,
                           key.c_str(), stored.data(), 0};
    int32_t ignored = 0;
    SendRequest(kServiceWriteSetting, 0, &setting, ignored);
}

bool GetHostIniFolder(std::string& folder)
{
    char buffer[kFolderBufferSize] = {};
    int32_t result = -1;
    if (!SendRequest(kServiceIniFolder, kFolderBufferSize, buffer, result)) return false;
    buffer[sizeof buffer - 1] = '\0';
    // Only -1 means failure here, unlike ReadSetting, which takes any nonzero result as one.
    if (result == -1 || buffer[0] == '\0') return false;
    folder = buffer;
    return true;
}

bool GetPluginsFolder(std::string& folder)
{
    std::string ini;
    if (!GetHostIniFolder(ini)) {
        ShowPluginMessage("Could not find the path to the \"junkwarden.ini\"!");
        return false;
    }
    // No separator is added, so the host's folder must already end in one.
    folder = ini + "plugins";
    return true;
}

std::string GetDataFolder()
{
    std::string plugins;
    if (!GetPluginsFolder(plugins)) return {};
    std::string folder = plugins + "/kivfilter";
    if (TheState().outsidePluginsFolder) folder += PluginVersionText(false);
    return folder;
}

std::string PluginVersionText(bool withDots)
{
    const char* separator = withDots ? "." : "";
    return std::to_string(kVersionMajor) + separator + std::to_string(kVersionMinor) + separator +
           std::to_string(kVersionRelease);
}

// The match is exact and case-sensitive; any other text, the empty one included, means the text
// check. CheckSettingOf is the inverse and falls back the same way.
int CheckModeOf(const std::string& value)
{
    if (value == "HTML") return kCheckHtml;
    if (value == "Complete") return kCheckComplete;
    return kCheckText;
}

const char* CheckSettingOf(int mode)
{
    switch (mode) {
    case kCheckHtml:
        return "HTML";
    case kCheckComplete:
        return "Complete";
    default:
        return "Text";
    }
}

// Anything but "1" and "-1" counts as 0, as it does in ParseErrorSettingOf, so the three values
// survive being stored and read back.
int ParseErrorResultOf(const std::string& value)
{
    if (value == "1") return 1;
    if (value == "-1") return -1;
    return 0;
}

const char* ParseErrorSettingOf(int result)
{
    return result == 1 ? "1" : result == -1 ? "-1" : "0";
}

void SetLastError(const std::string& text)
{
    TheState().lastError = text.substr(0, kLastErrorLength);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): message then path, as the host shows them
void ShowPluginMessage(const std::string& message, const std::string& path, bool keepAsLastError)
{
    // Translation comes before the path goes in, so the host looks up the fixed message with its
    // `%s` and never sees the path. Only the first marker is replaced.
    std::string text = TranslateText(message);
    const std::size_t marker = text.find("%s");
    if (marker != std::string::npos) text.replace(marker, 2, path);
    Platform().ShowMessage(text);
    if (keepAsLastError) SetLastError(text);
}

}  // namespace kivfilter
