#include "mailplugin/settingsdialog.h"

#include <memory>

#include "mailplugin/hostservices.h"
#include "mailplugin/mailchecks.h"
#include "mailplugin/platform.h"

namespace kivfilter {

namespace {

using C = EFormControl;

// The captions that are shown translated; every other one stays as it is.
constexpr C kTranslatedCaptions[] = {
    C::l_Author,   C::l_Error,   C::rg_ExaminationOf, C::rb_Complete, C::rg_OnParseError,
    C::rb_NonSpam, C::l_Project, C::cb_Log,           C::btn_Cancel,
};

constexpr C kCheckModeButtons[] = {C::rb_Text, C::rb_HTML, C::rb_Complete};  // by mode

// Takes the settings the host holds now; a setting that cannot be read keeps
// its current value.
void RefreshSettings(CPluginState& state)
{
    std::string value;
    if (state.projectPath != "none" && ReadSetting("ProjectPath", value)) state.projectPath = value;
    ReadLoggingSettings();
    if (ReadSetting("Check", value)) {
        state.checkValue = value;
        state.checkMode = CheckModeOf(value);
    }
    if (ReadSetting("OnParseError", value)) {
        state.parseErrorValue = value;
        state.parseErrorResult = ParseErrorResultOf(value);
    }
}

C ParseErrorButton(int result)
{
    return result == 1 ? C::rb_NonSpam : result == -1 ? C::rb_Spam : C::rb_Indifferent;
}

// Shows the plug-in state in the form.
void ShowState(CSettingsForm& form, const CPluginState& state, const std::string& dataFolder)
{
    form.SetText(C::l_ErrorMessage, state.lastError);
    form.SetRed(C::l_ErrorMessage, state.lastError != kNoError);
    form.SetText(C::l_Version, "Version");
    form.SetText(C::l_VersionText, PluginVersionText(/*withDots=*/true));
    FillDialogTexts(form);
    form.Control(C::od_Project).initialFolder = dataFolder;
    form.Control(C::od_LogFile).initialFolder = dataFolder;
    form.SetText(C::edt_ProjectPath,
                 state.projectPath == "none" ? std::string() : state.projectPath);
    form.SetChecked(C::cb_Log, state.logging);
    form.cb_LogClick();
    form.SetText(C::edt_LogFile, state.logPath);
    const int mode = state.checkMode >= kCheckText && state.checkMode <= kCheckComplete
                         ? state.checkMode
                         : kCheckText;
    form.SetChecked(kCheckModeButtons[mode], true);
    form.SetChecked(ParseErrorButton(state.parseErrorResult), true);
}

// Takes what the user confirmed, in this order: log path, logging, check
// mode, parse-error result, project. Each setting is written only when it
// changed.
void TakeConfirmedSettings(CSettingsForm& form, CPluginState& state)
{
    state.disabled = false;

    const std::string& logFile = form.Text(C::edt_LogFile);
    if (logFile != state.logPath) {
        state.logPath = logFile;
        if (state.logging) SetEngineConfigParam(state.logPath);
        if (!state.logPath.empty()) {
            WriteSetting("LogPath", state.logPath);
        } else {
            // Without a path there is nothing to log into; the stored path stays.
            WriteSetting("Log", "0");
            state.logValue = "0";
            state.logging = false;
            form.SetChecked(C::cb_Log, false);
            form.cb_LogClick();
        }
    }

    const bool logOn = form.Checked(C::cb_Log);
    if (logOn != state.logging) {
        state.logValue = logOn ? "1" : "0";
        WriteSetting("Log", state.logValue);
        state.logging = logOn;
    }

    const int mode = form.Checked(C::rb_HTML)       ? kCheckHtml
                     : form.Checked(C::rb_Complete) ? kCheckComplete
                                                    : kCheckText;
    if (mode != state.checkMode) {
        state.checkMode = mode;
        state.checkValue = CheckSettingOf(mode);
        WriteSetting("Check", state.checkValue);
    }

    const int result = form.Checked(C::rb_NonSpam) ? 1 : form.Checked(C::rb_Spam) ? -1 : 0;
    if (result != state.parseErrorResult) {
        state.parseErrorResult = result;
        state.parseErrorValue = ParseErrorSettingOf(result);
        WriteSetting("OnParseError", state.parseErrorValue);
    }

    const std::string project = form.Text(C::edt_ProjectPath);
    if (project.empty()) {
        state.projectPath = "none";
        WriteSetting("ProjectPath", state.projectPath);
        state.disabled = true;
    } else if (project != state.projectPath) {
        // A load the engine ended with an exception leaves the plug-in
        // disabled although it answers true: that project is no success
        // either, or every later start would fail on it again.
        if (LoadAndCompileProject(project) && !state.disabled) {
            state.projectPath = project;
            WriteSetting("ProjectPath", state.projectPath);
        } else {
            state.projectPath.clear();
            state.disabled = true;
        }
    }
}

}  // namespace

std::string JoinMemoLines(const std::string& memo)
{
    std::string text;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = memo.find('\n', start);
        if (!first && (text.empty() || text.back() != ' ')) text += ' ';
        text += memo.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return text;
}

void FillDialogTexts(CSettingsForm& form)
{
    for (const C control : kTranslatedCaptions)
        form.SetText(control, TranslateText(form.Text(control)));
    form.SetText(C::memo_Info, TranslateText(JoinMemoLines(form.Text(C::memo_Info))));
    form.Control(C::od_LogFile).filter = TranslateText(kLogFileFilter);
    form.Control(C::od_Project).filter = TranslateText(kProjectFilter);
}

void ShowSettingsDialog()
{
    CPluginState& state = State();
    const std::string dataFolder = GetDataFolder();
    RefreshSettings(state);
    const std::unique_ptr<CSettingsForm> form = Platform().MakeSettingsForm();
    if (!form) return;
    ShowState(*form, state, dataFolder);
    if (form->ShowModal() != EModalResult::Ok) return;
    TakeConfirmedSettings(*form, state);
}

}  // namespace kivfilter
