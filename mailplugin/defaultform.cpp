#include "mailplugin/defaultform.h"

#include "mailplugin/hostservices.h"

namespace kivfilter {

EModalResult CDefaultForm::ShowModal()
{
    // A note, not an error: the last error the dialog shows stays.
    ShowPluginMessage(kNoDialogMessage, {}, /*keepAsLastError=*/false);
    return EModalResult::Cancel;
}

std::optional<std::string> CDefaultForm::RunOpenDialog(EFormControl) { return std::nullopt; }

}  // namespace kivfilter
