// The settings form of a system without a screen: the plug-in runs inside a
// mail filter that has no dialog toolkit here, so the form cannot be shown.
//
// `ShowModal` tells the user so with one line to the message sink and answers
// Cancel, so the dialog changes no setting; a file-open dialog answers
// nothing. It keeps no state beyond the form's controls.
#pragma once

#include "mailplugin/settingsform.h"

namespace kivfilter {

constexpr const char* kNoDialogMessage =
    "The settings dialog cannot be shown here: the settings stay as they are.";

class CDefaultForm final : public CSettingsForm {
public:
    EModalResult ShowModal() override;
    std::optional<std::string> RunOpenDialog(EFormControl dialog) override;
};

}  // namespace kivfilter
