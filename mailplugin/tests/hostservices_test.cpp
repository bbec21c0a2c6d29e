// The host's requests to the plug-in and the services the plug-in asks of
// the host: translation, settings, the ini folder and the folders after it.
#include "mailplugin/tests/pluginfixture.h"

#include <filesystem>

namespace {

using kivfilter::State;

// These tests call the plug-in's functions in the test's own process, with m_host playing the mail
// program and m_platform collecting the messages shown. Receive builds the request the host would
// send and passes it to the plug-in; the other direction goes through TranslateText, ReadSetting,
// WriteSetting and GetHostIniFolder, whose requests m_host records. Both directions work on the
// plug-in's shared State(), so a test that calls InitPluginState(nullptr) cuts the link to the
// host for the rest of its run.
void* Receive(int32_t code, uintptr_t data)
{
    ServiceRequest request{static_cast<int32_t>(sizeof(ServiceRequest)), "Junkwarden", code, 0,
                           // NOLINTNEXTLINE(performance-no-int-to-ptr): the language id rides in it
                           reinterpret_cast<void*>(data)};
    return kivfilter::ReceiveService(&request);
}

class HostServices : public PluginTest {};

// The host may ask for the name before it has handed over its service function, so the answer must
// not need one.
TEST_F(HostServices, NameIsAnsweredEvenBeforeTheServiceFunction)
{
    kivfilter::InitPluginState(nullptr);
    const char* name = static_cast<const char*>(Receive(kivfilter::kReceivePluginName, 0));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "KIVFilter");
    EXPECT_EQ(State().hostService, nullptr);
}

TEST_F(HostServices, LanguageFileOnlyForGermanAndOnlyWhenItExists)
{
    const std::string dataFolder = m_folder.Path() + "/plugins/kivfilter";
    std::filesystem::create_directories(dataFolder);
    // The file is looked for at each request, so the same question is answered once the file
    // exists.
    EXPECT_EQ(Receive(kivfilter::kReceiveLanguageFile, 0x0407), nullptr) << "no file yet";

    std::ofstream(dataFolder + "/kivfilter.language") << "[German]\n";
    struct Case {
        uintptr_t language;
        int32_t code;
        bool answered;
    };
    // The primary language is the low 10 bits: 0x0407 and 0x0807 both give 0x07, while 0x0409
    // gives 0x09. The last two rows carry the German id 0x0407, so it is the code that gets them
    // refused.
    const Case cases[] = {
        {0x0407, kivfilter::kReceiveLanguageFile, true},  // German (Germany)
        {0x0807, kivfilter::kReceiveLanguageFile,
         true},  // German (Switzerland): same primary language
        {0x10407, kivfilter::kReceiveLanguageFile, true},  // only the low 16 bits count
        {0x0409, kivfilter::kReceiveLanguageFile, false},  // English
        {0x0007 | 0x0400, 2, false},                       // an unknown code
        {0x0407, 99, false},
    };
    for (const Case& c : cases) {
        const char* answer = static_cast<const char*>(Receive(c.code, c.language));
        if (c.answered) {
            // Stops here on null, because the next line builds a std::string from the pointer.
            ASSERT_NE(answer, nullptr) << std::hex << c.language;
            EXPECT_EQ(std::string(answer), dataFolder + "/kivfilter.language");
        } else {
            EXPECT_EQ(answer, nullptr) << std::hex << c.language << " code " << c.code;
        }
    }
}

TEST_F(HostServices, TranslationSendsTheTextAndUsesTheHostsAnswer)
{
    m_host.dictionary["could not load the kiv_engine.dll!"] = "konnte kiv_engine.dll nicht laden!";
    EXPECT_EQ(kivfilter::TranslateText("could not load the kiv_engine.dll!"),
              "konnte kiv_engine.dll nicht laden!");
    // Exactly one request must have gone out, and the check has to come before the first element
    // is used.
    ASSERT_EQ(m_host.requests.size(), 1u);
    const ServiceRequest& sent = m_host.requests[0];
    EXPECT_EQ(sent.size, static_cast<int32_t>(sizeof(ServiceRequest)));
    EXPECT_STREQ(sent.target, "Junkwarden");
    EXPECT_EQ(sent.code, 0x10000002);
    EXPECT_EQ(sent.parameter, 0);
}

// The longest text sent has 767 characters, which with its terminator makes 768. Longer ones come
// back unchanged, not cut.
TEST_F(HostServices, LongTextsAreNotSentForTranslation)
{
    struct Case {
        std::size_t length;
        bool sent;
    };
    for (const Case c : {Case{767, true}, Case{768, false}, Case{800, false}}) {
        // The host's record grows from case to case, so it is emptied to show only this text.
        m_host.translated.clear();
        const std::string text(c.length, 'x');
        // A translation is on offer for every length, so an unchanged result means the text wasn't
        // sent.
        m_host.dictionary[text] = "translated";
        const std::string result = kivfilter::TranslateText(text);
        EXPECT_EQ(!m_host.translated.empty(), c.sent) << c.length;
        EXPECT_EQ(result, c.sent ? "translated" : text) << c.length;
    }
}

// Without a host each service falls back: the text stays as it is, reads fail and leave the
// caller's value alone, and a write does nothing.
TEST_F(HostServices, WithoutServiceFunctionEveryServiceFailsQuietly)
{
    kivfilter::InitPluginState(nullptr);
    std::string value = "unchanged";
    EXPECT_EQ(kivfilter::TranslateText("text"), "text");
    EXPECT_FALSE(kivfilter::ReadSetting("Log", value));
    EXPECT_EQ(value, "unchanged");
    kivfilter::WriteSetting("Log", "1");
    std::string folder;
    EXPECT_FALSE(kivfilter::GetHostIniFolder(folder));
    EXPECT_TRUE(m_host.requests.empty());
}

TEST_F(HostServices, SettingsAreReadAndWrittenThroughTheHost)
{
    m_host.settings["Check"] = "HTML";
    m_host.settings["Empty"] = "";
    std::string value;
    EXPECT_TRUE(kivfilter::ReadSetting("Check", value));
    EXPECT_EQ(value, "HTML");
    EXPECT_EQ(m_host.codes.back(), 0x10000009);

    // A marker value: the three failing reads below must not touch it, which is checked after the
    // last one.
    value = "kept";
    EXPECT_FALSE(kivfilter::ReadSetting("Empty", value)) << "an empty value is no value";
    EXPECT_FALSE(kivfilter::ReadSetting("Missing", value));
    // "Check" still has the value "HTML"; only the host's non-zero result makes this read fail.
    m_host.readResult = 1;
    EXPECT_FALSE(kivfilter::ReadSetting("Check", value)) << "the host's failure counts";
    EXPECT_EQ(value, "kept");

    kivfilter::WriteSetting("ProjectPath", "none");
    EXPECT_EQ(m_host.codes.back(), 0x10000008);
    EXPECT_EQ(m_host.settings["ProjectPath"], "none");
}

// The plug-ins folder is the host's ini folder with "/plugins" added, and the data folder lies
// below it.
TEST_F(HostServices, DataFolderFollowsTheIniFolderAndTheLibrarysPlace)
{
    std::string plugins;
    ASSERT_TRUE(kivfilter::GetPluginsFolder(plugins));
    EXPECT_EQ(plugins, m_folder.Path() + "/plugins");
    EXPECT_EQ(m_host.requests.back().code, 0x10000013);
    // The request's parameter carries the size of the buffer for the folder, terminator included.
    EXPECT_EQ(m_host.requests.back().parameter, 260);

    EXPECT_EQ(kivfilter::GetDataFolder(), plugins + "/kivfilter");
    // Set by hand here; a real start sets it from where the library lies. It adds the version
    // without dots to the folder name.
    State().outsidePluginsFolder = true;
    EXPECT_EQ(kivfilter::GetDataFolder(), plugins + "/kivfilter086");
    EXPECT_EQ(kivfilter::PluginVersionText(true), "0.8.6");
    EXPECT_EQ(kivfilter::PluginVersionText(false), "086");
}

// GetDataFolder reports the problem itself, so callers get an empty string and the user has
// already seen the message.
TEST_F(HostServices, MissingIniFolderIsShownAndLeavesTheDataFolderEmpty)
{
    m_host.iniFolder.clear();
    EXPECT_EQ(kivfilter::GetDataFolder(), "");
    ASSERT_EQ(m_platform.messages.size(), 1u);
    EXPECT_EQ(m_platform.messages[0], "Could not find the path to the \"junkwarden.ini\"!");
    EXPECT_EQ(State().lastError, m_platform.messages[0]);
}

// Translations come from outside the program, and "%n" or "%d" in a printf format would read or
// write through arguments that aren't there. Only the first "%s" is replaced, as plain text.
TEST_F(HostServices, TranslatedMessagesAreNeverFormats)
{
    m_host.dictionary["could not load the project\n\"%s\"!"] = "%n %d \"%s\" %s %x";
    kivfilter::ShowPluginMessage("could not load the project\n\"%s\"!", "/mail/p.mvp");
    ASSERT_EQ(m_platform.messages.size(), 1u);
    // The first marker takes the path; everything else is shown as it stands.
    EXPECT_EQ(m_platform.messages[0], "%n %d \"/mail/p.mvp\" %s %x");

    m_host.dictionary["plain"] = "%n %d";
    // Without a marker the argument is dropped.
    kivfilter::ShowPluginMessage("plain", "/unused");
    EXPECT_EQ(m_platform.messages.back(), "%n %d");
    EXPECT_EQ(State().lastError, "%n %d");
}

TEST_F(HostServices, LastErrorKeepsAtMost255Characters)
{
    const std::string path(600, 'p');
    kivfilter::ShowPluginMessage("could not compile the project\n\"%s\"!", path);
    ASSERT_EQ(m_platform.messages.size(), 1u);
    // 31 characters stand before the path (29 of text, the line break and a quote), then 600 of
    // path, then the closing quote and "!": 633 in all, of which lastError keeps the first 255.
    EXPECT_EQ(m_platform.messages[0].size(), 31 + 600 + 2u) << "the message itself is whole";
    EXPECT_EQ(State().lastError, m_platform.messages[0].substr(0, 255));
}

// An answer of 5000 characters is cut to 1023, which leaves room for the terminator in 1024.
TEST_F(HostServices, OverlongTranslationIsCutToTheBuffer)
{
    m_host.dictionary["short"] = std::string(5000, 'y');
    const std::string result = kivfilter::TranslateText("short");
    EXPECT_EQ(result, std::string(1023, 'y'));
}

// The host fills its buffers to the brim without a terminator. Each result is one character
// shorter than its buffer, such as 259 for the folder's 260, so reading never runs past the end.
TEST_F(HostServices, HostBuffersWithoutTerminatorAreCutAtTheirEnd)
{
    m_host.fillsWithoutEnd = true;
    std::string value;
    ASSERT_TRUE(kivfilter::ReadSetting("Log", value));
    EXPECT_EQ(value, std::string(255, 'v'));
    std::string folder;
    ASSERT_TRUE(kivfilter::GetHostIniFolder(folder));
    EXPECT_EQ(folder, std::string(259, 'i'));
    EXPECT_EQ(kivfilter::TranslateText("text"), std::string(1023, 't'));
}

}  // namespace
