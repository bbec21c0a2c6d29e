/*
 * Stands in for a user at the settings dialog by playing a text script. ParseFormScript turns the
 * lines into steps and a closing result, and ShowModal applies the steps in order. File choices
 * are queued as they are reached, and RunOpenDialog takes them from the front, so a choice has to
 * precede the step that opens its dialog. An optional record collects the form's values at several
 * moments for the caller to inspect.
 */
#include "mailplugin/scriptedform.h"

#include <sstream>

namespace kivfilter {

namespace {

// Splits "word rest" at the first blank; the rest keeps its inner blanks.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): word then rest, as the line reads
void SplitWord(const std::string& line, std::string& word, std::string& rest)
{
    const std::size_t blank = line.find(' ');
    word = line.substr(0, blank);
    // A blank at the very end gives an empty rest, so "ok " reads like "ok".
    rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

std::string LineError(int line, const std::string& text)
{
    return "line " + std::to_string(line) + ": " + text;
}

}  // namespace

bool ParseFormScript(const std::string& text, CFormScript& script, std::string& error)
{
    // Cleared first, but a false result can leave the steps read so far in `script`, so use it
    // only after true.
    script = CFormScript{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool closed = false;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines have been counted already, so error messages give the line's position in
        // the text. A "#" is a comment only as the first character.
        if (line.empty() || line[0] == '#') continue;
        // Tested after the skip, so blank lines and comments may still follow the closing line.
        if (closed) {
            error = LineError(number, "nothing may follow \"ok\" or \"cancel\"");
            return false;
        }
        std::string word;
        std::string rest;
        SplitWord(line, word, rest);
        if (word == "ok" || word == "cancel") {
            if (!rest.empty()) {
                error = LineError(number, "\"" + word + "\" takes nothing after it");
                return false;
            }
            script.close = word == "ok" ? EModalResult::Ok : EModalResult::Cancel;
            closed = true;
        } else if (word == "choose" || word == "choose-nothing") {
            // Both sides equal is the error in either case: "choose" with an empty rest, or
            // "choose-nothing" with a rest.
            if ((word == "choose") == rest.empty()) {
                error = LineError(number, word == "choose"
                                              ? "\"choose\" needs a file name"
                                              : "\"choose-nothing\" takes nothing after it");
                return false;
            }
            CFormStep step;
            step.kind = CFormStep::EKind::Answer;
            // "choose-nothing" is queued as well and so uses up one dialog's turn.
            if (word == "choose") step.answer = rest;
            script.steps.push_back(step);
        } else if (word == "set" || word == "click") {
            std::string name;
            std::string value;
            // Splitting a second time turns "set X a b" into the name "X" and the value "a b".
            // With "set X  a" the second blank stays in the value.
            SplitWord(rest, name, value);
            const std::optional<EFormControl> control = FormControlNamed(name);
            if (!control) {
                error = LineError(number, "no control named \"" + name + "\"");
                return false;
            }
            CFormStep step;
            step.control = *control;
            if (word == "set") {
                if (FormControlSpec(*control).kind != EControlKind::Edit) {
                    error = LineError(number, "\"" + name + "\" is no edit");
                    return false;
                }
                step.kind = CFormStep::EKind::SetText;
                // The value may be empty: "set X" puts an empty text into the edit.
                step.text = value;
            } else {
                if (!value.empty()) {
                    error = LineError(number, "\"click " + name + "\" takes nothing after it");
                    return false;
                }
                // Refused while parsing, so a script that parses holds no click on a control that
                // cannot take one.
                if (!CSettingsForm::IsClickable(*control)) {
                    error = LineError(number, "\"" + name + "\" cannot be clicked");
                    return false;
                }
                step.kind = CFormStep::EKind::Click;
            }
            script.steps.push_back(step);
        } else {
            error = LineError(number, "unknown step \"" + word + "\"");
            return false;
        }
    }
    if (!closed) {
        error = "the script must end with \"ok\" or \"cancel\"";
        return false;
    }
    return true;
}

CScriptedForm::CScriptedForm(CFormScript script, CFormRecord* record)
    : m_script(std::move(script)), m_record(record)
{}

CScriptedForm::~CScriptedForm()
{
    // The record is written once more here, so it must outlive the form. Comparing it with
    // `closed` shows what changed after the dialog ended.
    if (m_record != nullptr) m_record->destroyed = Values();
}

EModalResult CScriptedForm::ShowModal()
{
    if (m_record != nullptr) ++m_record->shows;
    // A second showing is counted but plays nothing and returns Cancel; the values and result
    // recorded by the first stay.
    if (m_played) return EModalResult::Cancel;
    m_played = true;
    // Taken before the first step, so it holds what the form was opened with.
    if (m_record != nullptr) m_record->shown = Values();
    for (const CFormStep& step : m_script.steps) {
        switch (step.kind) {
        case CFormStep::EKind::SetText:
            SetText(step.control, step.text);
            break;
        case CFormStep::EKind::Click:
            Click(step.control);
            break;
        case CFormStep::EKind::Answer:
            // Only queued here; a dialog run by an earlier step can no longer get it.
            m_answers.push_back(step.answer);
            break;
        }
    }
    if (m_record != nullptr) {
        m_record->closed = Values();
        m_record->result = m_script.close;
    }
    return m_script.close;
}

std::optional<std::string> CScriptedForm::RunOpenDialog(EFormControl dialog)
{
    const CControlValue& value = Control(dialog);
    // Recorded before the answer is looked up, so dialogs that get none are listed too.
    if (m_record != nullptr)
        m_record->dialogs.push_back({dialog, value.initialFolder, value.filter, value.text});
    if (m_answers.empty()) return std::nullopt;
    // Answers leave in script order: after "choose a" and "choose b" the first dialog gets "a",
    // the second "b", and a third nothing.
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

}  // namespace kivfilter
