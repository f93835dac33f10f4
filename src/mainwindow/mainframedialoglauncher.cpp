/*
 * Starts local placement in a modal dialog, or online nesting through a free function, and returns
 * the int result to the caller.
 */
#include "mainwindow/mainframedialoglauncher.h"

#include "nesting/vavozarazdialog.h"
#include "nesting/vedavurazadialog.h"

int MainFrameDialogLauncher::execLocalPlacement(CSVGDocument &document, QWidget *parent)
{
    Orvix::Placement::VavoZarazDialog dialog(&document, parent);
    return dialog.exec();
}

int MainFrameDialogLauncher::runOnlineNesting(CSVGDocument &document, const QString &designName,
                                              QWidget *parent)
{
    // The leading :: picks the free function; without it this method would call itself endlessly.
    return ::runOnlineNesting(document, designName, parent);
}
