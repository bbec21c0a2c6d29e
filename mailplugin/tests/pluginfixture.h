// Test-only: a stand-in host, fake platform services and the fake engine,
// wired to the plug-in's logic linked into the test program.
//
// The host keeps settings in a map (and every write in order), translates
// through a dictionary and reports an ini folder; the platform records
// messages, answers a fixed clock (9 August 2010, 15:14:31), loads the fake
// engine library by path, and makes scripted settings forms that record
// what they show.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "mailplugin/defaultform.h"
#include "mailplugin/hostrecords.h"
#include "mailplugin/hostservices.h"
#include "mailplugin/mailchecks.h"
#include "mailplugin/platform.h"
#include "mailplugin/scriptedform.h"
#include "mailplugin/tests/fakeengine/fakeengine.h"
#include "tests/support/temp_folder.h"

class CFakeHost {
public:
    std::map<std::string, std::string> settings;
    std::map<std::string, std::string> dictionary;
    std::string iniFolder;                // empty: the host answers -1
    int32_t readResult = 0;               // what the host answers to a setting read
    bool fillsWithoutEnd = false;         // fills whole buffers without a terminating zero
    std::vector<int32_t> codes;           // every request code, in order
    std::vector<std::string> translated;  // every text sent for translation
    std::vector<ServiceRequest> requests;
    std::vector<std::pair<std::string, std::string>> writes;  // every setting written, in order

    static CFakeHost*& Current()
    {
        static CFakeHost* host = nullptr;
        return host;
    }

    static int32_t Service(ServiceRequest* request)
    {
        CFakeHost& host = *Current();
        host.requests.push_back(*request);
        host.codes.push_back(request->code);
        switch (request->code) {
        case kivfilter::kServiceTranslate: {
            auto* translate = static_cast<TranslateRequest*>(request->data);
            host.translated.push_back(translate->text);
            if (host.fillsWithoutEnd) {
                std::memset(translate->buffer, 't',
                            static_cast<std::size_t>(translate->bufferSize));
                return 0;
            }
            auto found = host.dictionary.find(translate->text);
            const std::string answer =
                found != host.dictionary.end() ? found->second : translate->text;
            std::snprintf(translate->buffer, static_cast<std::size_t>(translate->bufferSize), "%s",
                          answer.c_str());
            return 0;
        }
        case kivfilter::kServiceReadSetting: {
            auto* setting = static_cast<SettingRequest*>(request->data);
            if (host.fillsWithoutEnd) {
                std::memset(setting->value, 'v', static_cast<std::size_t>(setting->valueSize));
                return 0;
            }
            auto found = host.settings.find(setting->key);
            if (found == host.settings.end()) return -1;
            std::snprintf(setting->value, static_cast<std::size_t>(setting->valueSize), "%s",
                          found->second.c_str());
            return host.readResult;
        }
        case kivfilter::kServiceWriteSetting: {
            auto* setting = static_cast<SettingRequest*>(request->data);
            host.settings[setting->key] = setting->value;
            host.writes.emplace_back(setting->key, setting->value);
            return 0;
        }
        case kivfilter::kServiceIniFolder:
            if (host.iniFolder.empty()) return -1;
            if (host.fillsWithoutEnd) {
                std::memset(request->data, 'i', static_cast<std::size_t>(request->parameter));
                return 0;
            }
            std::snprintf(static_cast<char*>(request->data),
                          static_cast<std::size_t>(request->parameter), "%s",
                          host.iniFolder.c_str());
            return 0;
        default:
            return -1;
        }
    }
};

// A library that hides some of the symbols of the one it wraps.
class CHidingLibrary final : public kivfilter::CLoadedLibrary {
public:
    CHidingLibrary(std::unique_ptr<kivfilter::CLoadedLibrary> inner, std::set<std::string> hidden)
        : m_inner(std::move(inner)), m_hidden(std::move(hidden))
    {}
    void* Symbol(const char* name) override
    {
        return m_hidden.count(name) != 0 ? nullptr : m_inner->Symbol(name);
    }

private:
    std::unique_ptr<kivfilter::CLoadedLibrary> m_inner;
    std::set<std::string> m_hidden;
};

class CFakePlatform final : public kivfilter::CPluginPlatform {
public:
    std::vector<std::string> messages;
    std::vector<std::string> loadedNames;
    std::string enginePath = KIV_FAKE_ENGINE_DIR "/libkiv_engine.so";
    bool engineMissing = false;
    std::set<std::string> hiddenSymbols;
    std::string moduleFolder;
    std::vector<std::pair<std::string, std::string>> copies;
    bool copySucceeds = true;
    bool throwOnLoad = false;
    bool throwOnMessage = false;
    // Each settings form plays the next script and fills the next record;
    // with no script left it answers Cancel at once.
    std::deque<kivfilter::CFormScript> formScripts;
    std::deque<kivfilter::CFormRecord> formRecords;
    bool defaultForm = false;  // make the default form instead

    void ShowMessage(const std::string& text) override
    {
        messages.push_back(text);
        if (throwOnMessage) throw std::runtime_error("message sink failed");
    }
    std::tm LocalTime() override
    {
        std::tm fixed{};
        fixed.tm_year = 110;
        fixed.tm_mon = 7;
        fixed.tm_mday = 9;
        fixed.tm_hour = 15;
        fixed.tm_min = 14;
        fixed.tm_sec = 31;
        return fixed;
    }
    std::unique_ptr<kivfilter::CLoadedLibrary> LoadLibrary(const std::string& fileName) override
    {
        loadedNames.push_back(fileName);
        if (throwOnLoad) throw std::runtime_error("loader failed");
        if (engineMissing) return nullptr;
        auto library = kivfilter::OpenLibrary(enginePath);
        if (!library || hiddenSymbols.empty()) return library;
        return std::make_unique<CHidingLibrary>(std::move(library), hiddenSymbols);
    }
    bool CopyFolder(const std::string& from, const std::string& to) override
    {
        copies.emplace_back(from, to);
        return copySucceeds;
    }
    void* ModuleHandle() override { return this; }
    std::string ModuleFolder() override { return moduleFolder; }
    std::unique_ptr<kivfilter::CSettingsForm> MakeSettingsForm() override
    {
        if (defaultForm) return std::make_unique<kivfilter::CDefaultForm>();
        kivfilter::CFormScript script;
        if (!formScripts.empty()) {
            script = std::move(formScripts.front());
            formScripts.pop_front();
        }
        formRecords.emplace_back();
        return std::make_unique<kivfilter::CScriptedForm>(std::move(script), &formRecords.back());
    }
};

// Reads a whole file; empty when it does not exist.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fresh plug-in state with the fake host and platform; the host's ini
// folder is a temporary folder whose "plugins" folder holds the library.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engineHandle = dlopen(m_platform.enginePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_engineHandle, nullptr) << dlerror();
        auto control = reinterpret_cast<FakeEngineControlFunction>(
            dlsym(m_engineHandle, kFakeEngineControlName));
        ASSERT_NE(control, nullptr);
        m_engine = control();
        m_engine->Reset();

        kivfilter::InitPluginState(&m_platform);
        m_previousPlatform = kivfilter::SetPlatform(&m_platform);
        CFakeHost::Current() = &m_host;
        m_host.iniFolder = m_folder.Path() + "/";
        m_platform.moduleFolder = m_folder.Path() + "/plugins";
        ConnectHost();
    }

    void TearDown() override
    {
        kivfilter::PluginFinish();
        kivfilter::SetPlatform(m_previousPlatform);
        CFakeHost::Current() = nullptr;
        if (m_engineHandle != nullptr) dlclose(m_engineHandle);
    }

    void ConnectHost()
    {
        ServiceRequest request{static_cast<int32_t>(sizeof(ServiceRequest)), "Junkwarden",
                               kivfilter::kReceiveServiceFunction, 0,
                               reinterpret_cast<void*>(&CFakeHost::Service)};
        kivfilter::ReceiveService(&request);
    }

    // The plug-in, the fake engine and the host as before a first start; the
    // host keeps no settings.
    void RestartPlugin()
    {
        kivfilter::PluginFinish();
        m_engine->Reset();
        kivfilter::InitPluginState(&m_platform);
        ConnectHost();
        m_host.settings.clear();
        m_host.writes.clear();
        m_host.translated.clear();
        m_platform.messages.clear();
    }

    // Settings for a working start with a project and the log on.
    void UseProjectAndLog()
    {
        m_host.settings["ProjectPath"] = m_folder.File("classifier.mvp");
        m_host.settings["LogPath"] = LogPath();
        m_host.settings["Log"] = "1";
    }

    std::string LogPath() const { return m_folder.File("check.log"); }
    std::string Log() const { return ReadWholeFile(LogPath()); }

    CTempFolder m_folder;
    CFakeHost m_host;
    CFakePlatform m_platform;
    CFakeEngineControl* m_engine = nullptr;

private:
    void* m_engineHandle = nullptr;
    kivfilter::CPluginPlatform* m_previousPlatform = nullptr;
};
