// The settings form as the dialog logic sees it: named controls with their
// values, the answer of the modal run, and the file-open dialogs.
//
// There is no dialog toolkit here, so the form is a model: the base class
// holds every control's value (caption or text, checked, enabled, red) and the
// plug-in's own click handlers; an implementation only decides how the form is
// shown (`ShowModal`) and how a file-open dialog answers (`RunOpenDialog`).
// Every form starts from the control table below (captions and initial values;
// positions and fonts play no part).
//
// Invariants: within one radio group at most one button is checked; a click on
// a disabled control changes nothing. The form belongs to whoever made it (the
// settings dialog destroys it when the dialog ends); it keeps no pointer into
// the plug-in state.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace kivfilter {

// The controls, by the names the dialog logic uses.
enum class EFormControl {
    l_Name,            // label: the word before the plug-in's name
    l_Pluginname,      // label: the plug-in's name
    l_Version,         // label: the word before the version
    l_VersionText,     // label: the plug-in's version, set when shown
    l_Author,          // label: the word before the author
    l_AuthorText,      // label: the author
    memo_Info,         // memo: what the filter does; lines separated by "\n"
    l_Error,           // label: the word before the last error
    l_ErrorMessage,    // label: the last error; red unless it is "no error"
    l_Project,         // label above the project path
    sb_Project,        // button: runs od_Project for edt_ProjectPath
    edt_ProjectPath,   // edit: path of the project file
    cb_Log,            // check box: logging on or off
    sb_LogPath,        // button, enabled only while cb_Log is checked: runs od_LogFile
    edt_LogFile,       // edit: path of the check log
    rg_ExaminationOf,  // frame of the check-mode buttons
    rb_Text,           // radio button: check mode 0 (text parts)
    rb_HTML,           // radio button: check mode 1 (HTML parts)
    rb_Complete,       // radio button: check mode 2 (complete mails)
    rg_OnParseError,   // frame of the parse-error buttons
    rb_Indifferent,    // radio button: parse-error result 0
    rb_NonSpam,        // radio button: parse-error result 1
    rb_Spam,           // radio button: parse-error result -1
    btn_Ok,            // button: closes the form with OK
    btn_Cancel,        // button: closes the form with Cancel
    od_Project,        // file-open dialog for the project
    od_LogFile,        // file-open dialog for the check log
};

constexpr std::size_t kFormControlCount = static_cast<std::size_t>(EFormControl::od_LogFile) + 1;

// What a control is; decides which fields of its value mean something.
enum class EControlKind {
    Label,        // text is the caption; red is its colour
    Memo,         // text is the whole text
    Button,       // text is the caption; a click on an enabled one runs its handler
    Edit,         // text is what the user typed
    CheckBox,     // text is the caption; checked
    RadioFrame,   // text is the caption of the frame around a radio group
    RadioButton,  // text is the caption; checked; one per group
    OpenDialog,   // text is the file name; filter, initial folder, default extension
};

// One row of the control table: a control's name, kind and initial value.
struct CControlSpec {
    EFormControl control;
    const char* name;  // the control's name as scripts write it
    EControlKind kind;
    const char* text;  // initial caption, text or file name
    int radioGroup;    // radio buttons: the group; 0 for every other control
    bool checked;      // initial state of check box and radio buttons
    bool enabled;
    const char* defaultExtension;  // open dialogs: what a toolkit adds to a name typed without one
};

const std::array<CControlSpec, kFormControlCount>& FormControlTable();
const CControlSpec& FormControlSpec(EFormControl control);
// The control named `name` (exact), or nothing.
std::optional<EFormControl> FormControlNamed(const std::string& name);

constexpr const char* kFormCaption = "KIVFilter";
constexpr const char* kAuthorText = "The Morvane developers";

// The value of one control.
struct CControlValue {
    std::string text;      // caption of labels, buttons, boxes and frames; text of edits
                           // and the memo; file name of open dialogs
    bool checked = false;  // check box and radio buttons
    bool enabled = true;
    bool red = false;              // labels: shown in red instead of the window-text colour
    std::string filter;            // open dialogs: "description|pattern" pairs joined by "|"
    std::string initialFolder;     // open dialogs
    std::string defaultExtension;  // open dialogs

    bool operator==(const CControlValue& other) const;
};

using CFormValues = std::array<CControlValue, kFormControlCount>;

enum class EModalResult {
    Ok,      // the user confirmed
    Cancel,  // the user closed the form any other way
};

class CSettingsForm {
public:
    CSettingsForm();
    CSettingsForm(const CSettingsForm&) = delete;
    CSettingsForm& operator=(const CSettingsForm&) = delete;
    virtual ~CSettingsForm();

    // Shows the form until the user closes it.
    virtual EModalResult ShowModal() = 0;
    // Runs the open dialog `dialog` with its initial folder, filter and file
    // name; the chosen file, or nothing when the user chose none.
    virtual std::optional<std::string> RunOpenDialog(EFormControl dialog) = 0;

    const CControlValue& Control(EFormControl control) const;
    CControlValue& Control(EFormControl control);
    const CFormValues& Values() const { return m_values; }

    const std::string& Text(EFormControl control) const { return Control(control).text; }
    void SetText(EFormControl control, const std::string& text) { Control(control).text = text; }
    bool Checked(EFormControl control) const { return Control(control).checked; }
    // Checking a radio button unchecks the others of its group.
    void SetChecked(EFormControl control, bool checked);
    bool Enabled(EFormControl control) const { return Control(control).enabled; }
    void SetEnabled(EFormControl control, bool enabled) { Control(control).enabled = enabled; }
    bool Red(EFormControl control) const { return Control(control).red; }
    void SetRed(EFormControl control, bool red) { Control(control).red = red; }

    // What a user's click does: a check box toggles, a radio button becomes
    // the checked one of its group, sb_Project and sb_LogPath run their
    // handlers. False (and no change) for a disabled control and for one a
    // click means nothing to (labels, edits, frames, dialogs, OK and Cancel,
    // which close the form instead).
    bool Click(EFormControl control);
    // Whether a user can click `control` at all (enabled or not).
    static bool IsClickable(EFormControl control);

    // The plug-in's handlers.
    // Runs od_Project starting at the edit's text; a chosen file replaces it.
    void sb_ProjectClick();
    // Runs od_LogFile starting at the edit's text; a chosen file replaces it.
    void sb_LogPathClick();
    // sb_LogPath is enabled exactly while cb_Log is checked.
    void cb_LogClick();

private:
    void ChooseFile(EFormControl dialog, EFormControl edit);

    CFormValues m_values;
};

}  // namespace kivfilter
