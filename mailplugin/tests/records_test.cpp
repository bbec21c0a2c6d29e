// The records shared with the host, laid out natively for x86-64, and the
// exports of the real plug-in library as the host finds them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "mailplugin/hostrecords.h"
#include "mailplugin/hostservices.h"

namespace {

// One row of the layout table. The name serves only as the label of a failure; the check compares
// the two numbers.
struct FieldLayout {
    const char* field;
    std::size_t offset;
    std::size_t expected;
};

TEST(HostRecords, FieldsLieWhereTheHostReadsThem)
{
    // The expected offsets follow natural alignment: `request.size` takes bytes 0 to 3, but the
    // pointer after it has to start on a multiple of 8, so `target` lies at 8 and bytes 4 to 7 are
    // padding. In the info record the three 80-byte texts run from 8 to 248, which is already a
    // multiple of 8, so the first function pointer follows without a gap.
    const FieldLayout fields[] = {
        {"info.interfaceFirst", offsetof(SpamCheckPluginInfo, interfaceFirst), 0},
        {"info.interfaceSecond", offsetof(SpamCheckPluginInfo, interfaceSecond), 4},
        {"info.name", offsetof(SpamCheckPluginInfo, name), 8},
        {"info.author", offsetof(SpamCheckPluginInfo, author), 88},
        {"info.description", offsetof(SpamCheckPluginInfo, description), 168},
        {"info.start", offsetof(SpamCheckPluginInfo, start), 248},
        {"info.finish", offsetof(SpamCheckPluginInfo, finish), 256},
        {"info.settingsDialog", offsetof(SpamCheckPluginInfo, settingsDialog), 264},
        {"info.newMail", offsetof(SpamCheckPluginInfo, newMail), 272},
        {"info.checkHtmlPart", offsetof(SpamCheckPluginInfo, checkHtmlPart), 280},
        {"info.checkTextPart", offsetof(SpamCheckPluginInfo, checkTextPart), 288},
        {"info.checkCompleteMail", offsetof(SpamCheckPluginInfo, checkCompleteMail), 296},
        {"request.size", offsetof(ServiceRequest, size), 0},
        {"request.target", offsetof(ServiceRequest, target), 8},
        {"request.code", offsetof(ServiceRequest, code), 16},
        {"request.parameter", offsetof(ServiceRequest, parameter), 20},
        {"request.data", offsetof(ServiceRequest, data), 24},
        {"translate.size", offsetof(TranslateRequest, size), 0},
        {"translate.text", offsetof(TranslateRequest, text), 8},
        {"translate.buffer", offsetof(TranslateRequest, buffer), 16},
        {"translate.bufferSize", offsetof(TranslateRequest, bufferSize), 24},
        {"setting.size", offsetof(SettingRequest, size), 0},
        {"setting.module", offsetof(SettingRequest, module), 8},
        {"setting.key", offsetof(SettingRequest, key), 16},
        {"setting.value", offsetof(SettingRequest, value), 24},
        {"setting.valueSize", offsetof(SettingRequest, valueSize), 32},
    };
    // EXPECT rather than ASSERT, so one run lists all the fields that moved, not just the first.
    for (const FieldLayout& field : fields) EXPECT_EQ(field.offset, field.expected) << field.field;

    // A size also covers the last field and any tail padding, which no offset shows. Here the last
    // pointer starts at 296 and takes 8 bytes, which gives 304.
    EXPECT_EQ(sizeof(SpamCheckPluginInfo), 304u);
    EXPECT_EQ(sizeof(ServiceRequest), 32u);
    EXPECT_EQ(sizeof(TranslateRequest), 32u);
    EXPECT_EQ(sizeof(SettingRequest), 40u);
}

// Every byte after the text up to the end of the field is zero.
void ExpectZeroFilled(const char (&field)[80], const char* text)
{
    // This comparison stops at the first zero, so it can't see stray bytes behind the terminator;
    // the loop below looks at those.
    EXPECT_STREQ(field, text);
    // The parameter is a reference to an array, so `sizeof` gives 80 and not the size of a
    // pointer. For "KIV Filter", 10 characters long, the loop checks bytes 10 to 79, terminator
    // included.
    for (std::size_t i = std::strlen(text); i < sizeof field; ++i)
        ASSERT_EQ(field[i], '\0') << "byte " << i << " after \"" << text << "\"";
}

TEST(HostRecords, InfoRecordNamesThePluginAndItsSevenFunctions)
{
    const SpamCheckPluginInfo* info = kivfilter::PluginInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->interfaceFirst, 0x0806);
    EXPECT_EQ(info->interfaceSecond, 0x0908);
    ExpectZeroFilled(info->name, "KIV Filter");
    // With the field as its own expected text, only the zero fill is tested here. The wording of
    // the author stays open, and the next two lines just bound its length.
    ExpectZeroFilled(info->author, info->author);
    EXPECT_GT(std::strlen(info->author), 0u);
    EXPECT_LT(std::strlen(info->author), 80u);
    ExpectZeroFilled(info->description, "Parses your e-mails to detect some spam.");
    EXPECT_NE(info->start, nullptr);
    EXPECT_NE(info->finish, nullptr);
    EXPECT_NE(info->settingsDialog, nullptr);
    EXPECT_NE(info->newMail, nullptr);
    EXPECT_NE(info->checkHtmlPart, nullptr);
    EXPECT_NE(info->checkTextPart, nullptr);
    EXPECT_NE(info->checkCompleteMail, nullptr);
}

// The real library, loaded as the host loads it.
class PluginLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves all function references at once, so a missing one fails here and not
        // in a later call. RTLD_LOCAL keeps the library's symbols out of the program's global
        // lookup.
        m_handle = dlopen(KIVFILTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // TearDown runs even after the ASSERT in SetUp has failed, and then there is no handle to
        // close.
        if (m_handle != nullptr) dlclose(m_handle);
    }
    void* Symbol(const char* name) { return dlsym(m_handle, name); }

    void* m_handle = nullptr;
};

TEST_F(PluginLibrary, ExportsBothSpellingsOfBothEntries)
{
    for (const char* name :
         {"GetSpamCheckPluginInfo", "_GetSpamCheckPluginInfo", "ReceiveService", "_ReceiveService"})
        EXPECT_NE(Symbol(name), nullptr) << name;
    // Nothing of the logic leaks out of the library.
    EXPECT_EQ(Symbol("PluginStart"), nullptr);
    // A null answer is the wanted one here: the lookup goes through the library's own handle and
    // must not find the name.
    EXPECT_EQ(Symbol("OnEngineException"), nullptr);
}

TEST_F(PluginLibrary, BothSpellingsAnswerTheSameRecordAndName)
{
    auto plain = reinterpret_cast<GetSpamCheckPluginInfoFunction>(Symbol("GetSpamCheckPluginInfo"));
    auto underscore =
        reinterpret_cast<GetSpamCheckPluginInfoFunction>(Symbol("_GetSpamCheckPluginInfo"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(underscore, nullptr);
    SpamCheckPluginInfo* info = plain();
    ASSERT_NE(info, nullptr);
    // Compares addresses, not contents: both entries have to hand out one and the same record, not
    // two equal ones.
    EXPECT_EQ(info, underscore());
    EXPECT_STREQ(info->name, "KIV Filter");

    // Code 1 is answered before the host has handed its service function.
    for (const char* name : {"ReceiveService", "_ReceiveService"}) {
        auto receive = reinterpret_cast<ReceiveServiceFunction>(Symbol(name));
        ASSERT_NE(receive, nullptr) << name;
        ServiceRequest request{static_cast<int32_t>(sizeof(ServiceRequest)), "Junkwarden",
                               kivfilter::kReceivePluginName, 0, nullptr};
        const char* answer = static_cast<const char*>(receive(&request));
        ASSERT_NE(answer, nullptr) << name;
        // The name given for this request has no blank, unlike "KIV Filter" in the info record, so
        // the two texts can't replace each other.
        EXPECT_STREQ(answer, "KIVFilter") << name;
        EXPECT_EQ(receive(nullptr), nullptr) << name;
    }
}

TEST_F(PluginLibrary, TakesASettingsScriptOrSaysWhyNot)
{
    using SetScript = const char* (*)(const char*);
    // The signature is written out by hand because a looked-up symbol carries no type; it has to
    // change together with the export.
    auto setScript = reinterpret_cast<SetScript>(Symbol("KivFilterSetSettingsScript"));
    ASSERT_NE(setScript, nullptr);
    EXPECT_STREQ(setScript("click rb_HTML\nok now"), "line 2: \"ok\" takes nothing after it");
    EXPECT_EQ(setScript("click rb_HTML\nok"), nullptr);
    EXPECT_EQ(setScript(nullptr), nullptr) << "back to the default form";
}

}  // namespace
