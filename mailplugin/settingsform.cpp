/*
 * Starts a form from a fixed control table and carries out its clicks. The constructor copies the
 * table into the form's values, and later reads and writes find a control by its enumeration
 * number, so table, enumeration and value array must share one order. A click passes one gate for
 * kind and enabled state before it reaches a handler. Both file buttons end in the same routine,
 * which asks the derived form for a file name and copies the answer into the edit.
 */
#include "mailplugin/settingsform.h"

#include <cassert>

namespace kivfilter {

namespace {

using C = EFormControl;
using K = EControlKind;

// Group numbers are compared only between radio buttons, so a radio button left at kNoGroup would
// share a group with other such buttons.
constexpr int kNoGroup = 0;
constexpr int kCheckModeGroup = 1;
constexpr int kParseErrorGroup = 2;

// The memo's three lines: what the filter does, that its criteria are open,
// and that the user writes the project that holds them.
constexpr const char* kMemoText =
    "The filter runs the text of each mail through a Morvane project to judge whether it is spam.\n"
    "What makes a mail spam is not fixed by the filter:\n"
    "you create your own project with the criteria you want.";

// The starting states already agree with the handlers: cb_Log is unchecked and sb_LogPath
// disabled, and each radio group has exactly one checked button, rb_Text and rb_Indifferent.
constexpr std::array<CControlSpec, kFormControlCount> kControls = {{
    {C::l_Name, "l_Name", K::Label, "Plugin-Name:", kNoGroup, false, true, ""},
    {C::l_Pluginname, "l_Pluginname", K::Label, "KIV-Filter", kNoGroup, false, true, ""},
    {C::l_Version, "l_Version", K::Label, "Version:", kNoGroup, false, true, ""},
    {C::l_VersionText, "l_VersionText", K::Label, "0.5.0", kNoGroup, false, true, ""},
    {C::l_Author, "l_Author", K::Label, "Author:", kNoGroup, false, true, ""},
    {C::l_AuthorText, "l_AuthorText", K::Label, kAuthorText, kNoGroup, false, true, ""},
    {C::memo_Info, "memo_Info", K::Memo, kMemoText, kNoGroup, false, true, ""},
    {C::l_Error, "l_Error", K::Label, "Last error:", kNoGroup, false, true, ""},
    {C::l_ErrorMessage, "l_ErrorMessage", K::Label, "no error", kNoGroup, false, true, ""},
    {C::l_Project, "l_Project", K::Label, "Morvane Project", kNoGroup, false, true, ""},
    {C::sb_Project, "sb_Project", K::Button, "", kNoGroup, false, true, ""},
    {C::edt_ProjectPath, "edt_ProjectPath", K::Edit, "", kNoGroup, false, true, ""},
    {C::cb_Log, "cb_Log", K::CheckBox, "Write log-data into", kNoGroup, false, true, ""},
    {C::sb_LogPath, "sb_LogPath", K::Button, "", kNoGroup, false, false, ""},
    {C::edt_LogFile, "edt_LogFile", K::Edit, "", kNoGroup, false, true, ""},
    {C::rg_ExaminationOf, "rg_ExaminationOf", K::RadioFrame, "Check:", kNoGroup, false, true, ""},
    {C::rb_Text, "rb_Text", K::RadioButton, "Text", kCheckModeGroup, true, true, ""},
    {C::rb_HTML, "rb_HTML", K::RadioButton, "HTML", kCheckModeGroup, false, true, ""},
    {C::rb_Complete, "rb_Complete", K::RadioButton, "Complete", kCheckModeGroup, false, true, ""},
    {C::rg_OnParseError, "rg_OnParseError", K::RadioFrame, "Result on parser error", kNoGroup,
     false, true, ""},
    {C::rb_Indifferent, "rb_Indifferent", K::RadioButton, "Indifferent", kParseErrorGroup, true,
     true, ""},
    {C::rb_NonSpam, "rb_NonSpam", K::RadioButton, "Non-Spam", kParseErrorGroup, false, true, ""},
    {C::rb_Spam, "rb_Spam", K::RadioButton, "Spam", kParseErrorGroup, false, true, ""},
    {C::btn_Ok, "btn_Ok", K::Button, "&OK", kNoGroup, false, true, ""},
    {C::btn_Cancel, "btn_Cancel", K::Button, "&Cancel", kNoGroup, false, true, ""},
    {C::od_Project, "od_Project", K::OpenDialog, "", kNoGroup, false, true, "mvp"},
    {C::od_LogFile, "od_LogFile", K::OpenDialog, "", kNoGroup, false, true, ""},
}};

// The table is indexed by the enumeration: every row sits at its own place
// (a missing row would leave a default one there).
constexpr bool TableInOrder()
{
    // A row left out at the end is zero-initialised, with control 0 and a null name. The number
    // test catches it at every index but 0, where only the name test can fail.
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (static_cast<std::size_t>(kControls[i].control) != i || kControls[i].name == nullptr)
            return false;
    return true;
}
static_assert(TableInOrder(), "control table out of step with EFormControl");

std::size_t Index(EFormControl control)
{
    const auto index = static_cast<std::size_t>(control);
    // Valid numbers run from 0 to 26. The assertion disappears when NDEBUG is defined, so callers
    // must pass a real enumerator.
    assert(index < kFormControlCount && "form control out of range");
    return index;
}

}  // namespace

const std::array<CControlSpec, kFormControlCount>& FormControlTable() { return kControls; }

const CControlSpec& FormControlSpec(EFormControl control)
{
    return FormControlTable()[Index(control)];
}

std::optional<EFormControl> FormControlNamed(const std::string& name)
{
    // The comparison is case-sensitive and covers the whole name; an empty name finds nothing,
    // because no row has one.
    for (const CControlSpec& spec : FormControlTable())
        if (name == spec.name) return spec.control;
    return std::nullopt;
}

// Comparing two CFormValues arrays uses this for each element, so a field added to CControlValue
// must be added here too or its differences go unnoticed.
bool CControlValue::operator==(const CControlValue& other) const
{
    return text == other.text && checked == other.checked && enabled == other.enabled &&
           red == other.red && filter == other.filter && initialFolder == other.initialFolder &&
           defaultExtension == other.defaultExtension;
}

CSettingsForm::CSettingsForm()
{
    // The table has no column for red, filter and initialFolder; they keep their defaults until
    // the dialog logic fills them.
    for (const CControlSpec& spec : FormControlTable()) {
        CControlValue& value = m_values[Index(spec.control)];
        value.text = spec.text;
        value.checked = spec.checked;
        value.enabled = spec.enabled;
        value.defaultExtension = spec.defaultExtension;
    }
}

CSettingsForm::~CSettingsForm() = default;

const CControlValue& CSettingsForm::Control(EFormControl control) const
{
    return m_values[Index(control)];
}

CControlValue& CSettingsForm::Control(EFormControl control) { return m_values[Index(control)]; }

void CSettingsForm::SetChecked(EFormControl control, bool checked)
{
    const CControlSpec& spec = FormControlSpec(control);
    // The whole group is cleared first, the target included, and the last line then sets the
    // target. Checking rb_HTML clears the three buttons of group 1, sets rb_HTML and leaves group
    // 2 alone. Unchecking a radio button changes only that button, so its group may end up with
    // none checked.
    if (checked && spec.kind == EControlKind::RadioButton) {
        for (const CControlSpec& other : FormControlTable())
            if (other.kind == EControlKind::RadioButton && other.radioGroup == spec.radioGroup)
                m_values[Index(other.control)].checked = false;
    }
    Control(control).checked = checked;
}

bool CSettingsForm::IsClickable(EFormControl control)
{
    switch (FormControlSpec(control).kind) {
    case EControlKind::CheckBox:
    case EControlKind::RadioButton:
        return true;
    case EControlKind::Button:
        // btn_Ok and btn_Cancel are buttons too, but have no handler here, so they count as not
        // clickable.
        return control == EFormControl::sb_Project || control == EFormControl::sb_LogPath;
    default:
        return false;
    }
}

bool CSettingsForm::Click(EFormControl control)
{
    // After this test only the two file buttons, cb_Log and the radio buttons remain, which the
    // default branch below relies on. A second check box would need its own case, or a click could
    // only check it.
    if (!IsClickable(control) || !Enabled(control)) return false;
    switch (control) {
    case EFormControl::sb_Project:
        sb_ProjectClick();
        break;
    case EFormControl::sb_LogPath:
        sb_LogPathClick();
        break;
    case EFormControl::cb_Log:
        // The toggle must come before the handler, which reads the new state to enable or disable
        // sb_LogPath.
        SetChecked(control, !Checked(control));
        cb_LogClick();
        break;
    default:  // a radio button
        SetChecked(control, true);
        break;
    }
    // The click counts as accepted even when the file dialog was cancelled or the radio button was
    // already checked.
    return true;
}

void CSettingsForm::ChooseFile(EFormControl dialog, EFormControl edit)
{
    // With "a.log" in the edit, the dialog opens on "a.log". Choosing "b.log" puts that into both
    // controls; cancelling leaves "a.log" in both.
    SetText(dialog, Text(edit));
    if (const std::optional<std::string> chosen = RunOpenDialog(dialog)) {
        SetText(dialog, *chosen);
        SetText(edit, *chosen);
    }
}

void CSettingsForm::sb_ProjectClick()
{
    ChooseFile(EFormControl::od_Project, EFormControl::edt_ProjectPath);
}

void CSettingsForm::sb_LogPathClick()
{
    ChooseFile(EFormControl::od_LogFile, EFormControl::edt_LogFile);
}

// SetChecked does not call this, so code that changes cb_Log directly must call it afterwards to
// keep the button in step.
void CSettingsForm::cb_LogClick()
{
    SetEnabled(EFormControl::sb_LogPath, Checked(EFormControl::cb_Log));
}

}  // namespace kivfilter
