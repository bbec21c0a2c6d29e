// The settings dialog: the plug-in refreshes its settings from the host,
// shows them in the settings form, and on OK stores what the user changed
// through the host and loads a newly chosen project.
//
// The dialog works on the process-wide plug-in state; the form comes from the
// platform (`MakeSettingsForm`) and lives only while the dialog runs. The
// refresh from the host stays in effect whether the user confirms or not;
// only OK writes settings. A project that does not load and compile cleanly
// (also when the engine reported an exception while loading it) is never
// stored, and leaves the plug-in disabled with an empty project path.
#pragma once

#include <string>

#include "mailplugin/settingsform.h"

namespace kivfilter {

// The function of the info record.
void ShowSettingsDialog();

// Translates the nine translated captions, the memo (its lines joined into
// one text) and the two file-open dialogs' filters through the host.
void FillDialogTexts(CSettingsForm& form);

// The memo's lines as one text: a blank between two lines unless the text so
// far ends in one.
std::string JoinMemoLines(const std::string& memo);

constexpr const char* kLogFileFilter =
    "Log files (*.log)|*.log|Text files (*.txt)|*.txt|All files (*.*)|*.*";
constexpr const char* kProjectFilter = "Morvane projects (*.mvp)|*.mvp|All files (*.*)|*.*";

}  // namespace kivfilter
