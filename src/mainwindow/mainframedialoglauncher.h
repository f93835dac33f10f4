#pragma once

#include "dialogs/designdialoglauncher.h"

// The launcher the main window installs for the life of the process. It sits
// above both dialog libraries, so it is where the dialogs of the nesting
// library join those of the design library.
class MainFrameDialogLauncher : public DesignDialogLauncher
{
public:
    // --- Nesting ------------------------------------------------------------------
    int execLocalPlacement(CSVGDocument &document, QWidget *parent) override;
    int runOnlineNesting(CSVGDocument &document, const QString &designName,
                         QWidget *parent) override;
};
