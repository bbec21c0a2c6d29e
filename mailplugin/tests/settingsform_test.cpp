// The settings form's model, its click handlers, the scripted form and its
// script text, and the default form.
#include "mailplugin/tests/pluginfixture.h"

#include <algorithm>
#include <set>

namespace {

using kivfilter::CFormRecord;
using kivfilter::CFormScript;
using kivfilter::CScriptedForm;
using kivfilter::EFormControl;
using kivfilter::EModalResult;
using C = kivfilter::EFormControl;

CFormScript Script(const std::string& text)
{
    CFormScript script;
    std::string error;
    EXPECT_TRUE(kivfilter::ParseFormScript(text, script, error)) << error << "\n" << text;
    return script;
}

const char* Name(EFormControl control) { return kivfilter::FormControlSpec(control).name; }

TEST(FormControlTable, NamesAreUniqueAndFindTheirControl)
{
    std::set<std::string> names;
    for (const kivfilter::CControlSpec& spec : kivfilter::FormControlTable()) {
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        EXPECT_EQ(kivfilter::FormControlNamed(spec.name), spec.control) << spec.name;
    }
    EXPECT_EQ(names.size(), kivfilter::kFormControlCount);
    for (const char* unknown : {"", "edt_projectpath", "Panel1", "edt_ProjectPath "})
        EXPECT_FALSE(kivfilter::FormControlNamed(unknown)) << unknown;
}

TEST(FormControlTable, NewFormStartsFromTheTable)
{
    CScriptedForm form{CFormScript{}};
    struct Case {
        EFormControl control;
        bool checked;
        bool enabled;
        const char* text;
    };
    const Case cases[] = {
        {C::l_Name, false, true, "Plugin-Name:"},
        {C::l_Pluginname, false, true, "KIV-Filter"},
        {C::l_Version, false, true, "Version:"},
        {C::l_VersionText, false, true, "0.5.0"},
        {C::l_Author, false, true, "Author:"},
        {C::l_AuthorText, false, true, "The Morvane developers"},
        {C::l_Error, false, true, "Last error:"},
        {C::l_ErrorMessage, false, true, "no error"},
        {C::l_Project, false, true, "Morvane Project"},
        {C::edt_ProjectPath, false, true, ""},
        {C::cb_Log, false, true, "Write log-data into"},
        {C::sb_LogPath, false, false, ""},
        {C::edt_LogFile, false, true, ""},
        {C::rg_ExaminationOf, false, true, "Check:"},
        {C::rb_Text, true, true, "Text"},
        {C::rb_HTML, false, true, "HTML"},
        {C::rb_Complete, false, true, "Complete"},
        {C::rg_OnParseError, false, true, "Result on parser error"},
        {C::rb_Indifferent, true, true, "Indifferent"},
        {C::rb_NonSpam, false, true, "Non-Spam"},
        {C::rb_Spam, false, true, "Spam"},
        {C::btn_Ok, false, true, "&OK"},
        {C::btn_Cancel, false, true, "&Cancel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form.Text(c.control), c.text) << Name(c.control);
        EXPECT_EQ(form.Checked(c.control), c.checked) << Name(c.control);
        EXPECT_EQ(form.Enabled(c.control), c.enabled) << Name(c.control);
        EXPECT_FALSE(form.Red(c.control)) << Name(c.control);
    }
    EXPECT_EQ(form.Control(C::od_Project).defaultExtension, "mvp");
    EXPECT_EQ(form.Control(C::od_LogFile).defaultExtension, "");
    // Three lines of its own wording: what the filter does, open criteria, the user's project.
    const std::string& memo = form.Text(C::memo_Info);
    EXPECT_EQ(std::count(memo.begin(), memo.end(), '\n'), 2) << memo;
    EXPECT_STREQ(kivfilter::kFormCaption, "KIVFilter");
}

TEST(SettingsForm, RadioButtonsOfOneGroupExcludeEachOther)
{
    CScriptedForm form{CFormScript{}};
    const C modes[] = {C::rb_Text, C::rb_HTML, C::rb_Complete};
    const C results[] = {C::rb_Indifferent, C::rb_NonSpam, C::rb_Spam};
    for (const C mode : modes) {
        for (const C result : results) {
            form.SetChecked(result, true);
            EXPECT_TRUE(form.Click(mode));
            for (const C other : modes)
                EXPECT_EQ(form.Checked(other), other == mode) << Name(other);
            // The other group keeps its choice.
            for (const C other : results)
                EXPECT_EQ(form.Checked(other), other == result) << Name(other);
        }
    }
}

TEST(SettingsForm, LogBoxEnablesTheLogButtonOnlyWhileChecked)
{
    CScriptedForm form{CFormScript{}};
    EXPECT_FALSE(form.Click(C::sb_LogPath)) << "disabled at first";
    EXPECT_TRUE(form.Click(C::cb_Log));
    EXPECT_TRUE(form.Checked(C::cb_Log));
    EXPECT_TRUE(form.Enabled(C::sb_LogPath));
    EXPECT_TRUE(form.Click(C::cb_Log));
    EXPECT_FALSE(form.Checked(C::cb_Log));
    EXPECT_FALSE(form.Enabled(C::sb_LogPath));

    form.SetEnabled(C::cb_Log, false);
    EXPECT_FALSE(form.Click(C::cb_Log)) << "a disabled box ignores the click";
    EXPECT_FALSE(form.Checked(C::cb_Log));
    for (const C inert : {C::l_Name, C::edt_ProjectPath, C::rg_ExaminationOf, C::memo_Info,
                          C::btn_Ok, C::btn_Cancel, C::od_Project})
        EXPECT_FALSE(form.Click(inert)) << Name(inert);
}

TEST(SettingsForm, ClickHandlersStartTheDialogAtTheEditsText)
{
    struct Case {
        const char* label;
        const char* script;
        C dialog;
        C edit;
        const char* editAfter;
    };
    const Case cases[] = {
        {"project chosen", "choose /p/new.mvp\nclick sb_Project\nok", C::od_Project,
         C::edt_ProjectPath, "/p/new.mvp"},
        {"project cancelled", "choose-nothing\nclick sb_Project\nok", C::od_Project,
         C::edt_ProjectPath, "typed"},
        {"no answer waiting", "click sb_Project\nok", C::od_Project, C::edt_ProjectPath, "typed"},
        {"log chosen", "click cb_Log\nchoose /l/new.log\nclick sb_LogPath\nok", C::od_LogFile,
         C::edt_LogFile, "/l/new.log"},
        {"log cancelled", "click cb_Log\nchoose-nothing\nclick sb_LogPath\nok", C::od_LogFile,
         C::edt_LogFile, "typed"},
    };
    for (const Case& c : cases) {
        CFormRecord record;
        CScriptedForm form{Script(c.script), &record};
        form.SetText(c.edit, "typed");
        form.Control(c.dialog).initialFolder = "/data";
        form.Control(c.dialog).filter = "F|*.f";
        EXPECT_EQ(form.ShowModal(), EModalResult::Ok) << c.label;
        ASSERT_EQ(record.dialogs.size(), 1u) << c.label;
        EXPECT_EQ(record.dialogs[0].dialog, c.dialog) << c.label;
        EXPECT_EQ(record.dialogs[0].fileName, "typed") << c.label;
        EXPECT_EQ(record.dialogs[0].initialFolder, "/data") << c.label;
        EXPECT_EQ(record.dialogs[0].filter, "F|*.f") << c.label;
        EXPECT_EQ(form.Text(c.edit), c.editAfter) << c.label;
    }
}

TEST(ScriptedForm, PlaysOnceRecordsAndKeepsAnswersForLaterDialogs)
{
    CFormRecord record;
    {
        CScriptedForm form{Script("# a comment\n\nchoose /a.mvp\nchoose /b.mvp\n"
                                  "set edt_LogFile  two  blanks \nclick sb_Project\n"
                                  "click sb_Project\ncancel\n"),
                           &record};
        form.SetText(C::edt_ProjectPath, "/start.mvp");
        EXPECT_EQ(form.ShowModal(), EModalResult::Cancel);
        EXPECT_EQ(form.ShowModal(), EModalResult::Cancel) << "a second show plays nothing";
        form.SetText(C::l_VersionText, "after");
    }
    EXPECT_EQ(record.shows, 2);
    ASSERT_TRUE(record.result.has_value());
    EXPECT_EQ(*record.result, EModalResult::Cancel);
    EXPECT_EQ(record.shown[static_cast<std::size_t>(C::edt_ProjectPath)].text, "/start.mvp");
    EXPECT_EQ(record.closed[static_cast<std::size_t>(C::edt_ProjectPath)].text, "/b.mvp");
    EXPECT_EQ(record.closed[static_cast<std::size_t>(C::edt_LogFile)].text, " two  blanks ");
    EXPECT_EQ(record.destroyed[static_cast<std::size_t>(C::l_VersionText)].text, "after");
    ASSERT_EQ(record.dialogs.size(), 2u);
    EXPECT_EQ(record.dialogs[0].fileName, "/start.mvp");
    EXPECT_EQ(record.dialogs[1].fileName, "/a.mvp");
}

TEST(ScriptedForm, BadScriptsAreRefusedWithTheirLine)
{
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"", "the script must end with \"ok\" or \"cancel\""},
        {"click rb_HTML\n", "the script must end with \"ok\" or \"cancel\""},
        {"press rb_HTML\nok", "line 1: unknown step \"press\""},
        {"ok\nclick rb_HTML", "line 2: nothing may follow \"ok\" or \"cancel\""},
        {"ok now", "line 1: \"ok\" takes nothing after it"},
        {"\n# x\nclick rb_Maybe\nok", "line 3: no control named \"rb_Maybe\""},
        {"set l_ErrorMessage fine\nok", "line 1: \"l_ErrorMessage\" is no edit"},
        {"click edt_LogFile\nok", "line 1: \"edt_LogFile\" cannot be clicked"},
        {"click btn_Ok\nok", "line 1: \"btn_Ok\" cannot be clicked"},
        {"click rb_HTML twice\nok", "line 1: \"click rb_HTML\" takes nothing after it"},
        {"choose\nok", "line 1: \"choose\" needs a file name"},
        {"choose-nothing x\nok", "line 1: \"choose-nothing\" takes nothing after it"},
    };
    for (const Case& c : cases) {
        CFormScript script;
        std::string error;
        EXPECT_FALSE(kivfilter::ParseFormScript(c.script, script, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
    CFormScript script;
    std::string error;
    ASSERT_TRUE(kivfilter::ParseFormScript("click rb_Spam\r\nok\r\n", script, error)) << error;
    EXPECT_EQ(script.close, EModalResult::Ok);
    ASSERT_EQ(script.steps.size(), 1u);
    EXPECT_EQ(script.steps[0].control, C::rb_Spam);
}

class DefaultForm : public PluginTest {};

TEST_F(DefaultForm, AnswersCancelWithOneLineAndChoosesNoFile)
{
    m_host.dictionary[kivfilter::kNoDialogMessage] = "Kein Dialog hier.";
    kivfilter::State().lastError = "earlier trouble";
    kivfilter::CDefaultForm form;
    EXPECT_EQ(form.ShowModal(), EModalResult::Cancel);
    EXPECT_EQ(m_platform.messages, std::vector<std::string>{"Kein Dialog hier."});
    EXPECT_EQ(kivfilter::State().lastError, "earlier trouble") << "a note, not an error";
    EXPECT_FALSE(form.RunOpenDialog(C::od_Project).has_value());
}

}  // namespace
