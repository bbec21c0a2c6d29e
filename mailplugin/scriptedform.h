// A settings form driven by a script instead of a user: a list of control
// changes and dialog answers, then OK or Cancel. Tests use it to play a user,
// and the stand-in host hands one to the real plug-in.
//
// The script runs once, on the first `ShowModal`: typed texts go into edits,
// clicks go through `CSettingsForm::Click` (so a disabled button ignores
// them), and each answer waits for the next file-open dialog; a dialog with no
// answer waiting is cancelled. A later `ShowModal` answers Cancel at once.
// When given a record, the form writes into it what it showed, what the
// dialogs were asked, how it closed, and its controls when destroyed (after
// the dialog has taken the user's choices); the record belongs to the caller
// and must outlive the form.
//
// Script text, one step per line ("#" starts a comment line, blank lines are
// skipped), the last step being "ok" or "cancel":
//   set CONTROL TEXT     the edit CONTROL gets TEXT (the rest of the line, maybe empty)
//   click CONTROL        a click on a check box, radio button, sb_Project or sb_LogPath
//   choose FILE          the next file-open dialog answers FILE
//   choose-nothing       the next file-open dialog is cancelled
//   ok | cancel          how the form closes
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mailplugin/settingsform.h"

namespace kivfilter {

// One step of a script.
struct CFormStep {
    enum class EKind {
        SetText,  // control: an edit; text: its new text
        Click,    // control: what is clicked
        Answer,   // answer: what the next file-open dialog answers (nothing: cancelled)
    };
    EKind kind = EKind::Click;
    EFormControl control = EFormControl::btn_Cancel;
    std::string text;
    std::optional<std::string> answer;
};

struct CFormScript {
    std::vector<CFormStep> steps;
    EModalResult close = EModalResult::Cancel;
};

// Reads a script text; false with a message naming the line when it is not one.
bool ParseFormScript(const std::string& text, CFormScript& script, std::string& error);

// What a file-open dialog was asked to show.
struct CDialogRun {
    EFormControl dialog;
    std::string initialFolder;
    std::string filter;
    std::string fileName;
};

// What a scripted form saw.
struct CFormRecord {
    int shows = 0;          // calls of ShowModal
    CFormValues shown;      // the controls when first shown
    CFormValues closed;     // the controls when the script ended
    CFormValues destroyed;  // the controls when the form was destroyed
    std::vector<CDialogRun> dialogs;
    std::optional<EModalResult> result;  // the first ShowModal's answer
};

class CScriptedForm final : public CSettingsForm {
public:
    explicit CScriptedForm(CFormScript script, CFormRecord* record = nullptr);
    ~CScriptedForm() override;

    EModalResult ShowModal() override;
    std::optional<std::string> RunOpenDialog(EFormControl dialog) override;

private:
    CFormScript m_script;
    CFormRecord* m_record;  // not owned; may be null
    bool m_played = false;
    std::deque<std::optional<std::string>> m_answers;  // waiting for the next dialogs
};

}  // namespace kivfilter
