/*
 * Builds design dialogs on demand and turns their outcome into plain values. The text dialog is
 * shown without waiting and outlives the call; the others live on the stack, block in exec() and
 * are gone on return. Where a dialog has a result, it is read only after Accepted, while the
 * dialog still exists, and cancelling gives nullopt. The plot and save dialogs pass on the exec()
 * code instead. No state is kept between calls.
 */
#include "dialogs/designdialoglauncher.h"

#include "canvas/svgview.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/canvasdialog.h"
#include "dialogs/gradientdialog.h"
#include "dialogs/patterndialog.h"
#include "dialogs/phototracedialog.h"
#include "dialogs/savefile.h"
#include "dialogs/sizeexpanddialog.h"
#include "dialogs/sizemodifydialog.h"
#include "dialogs/textdialog.h"
#include "output/devicelistsource.h"
#include "output/dlgplot.h"
#include "services/svgapplication.h"

// Returns while the dialog is still open. The pointer serves later calls such as
// setTextDialogPosition and does not pass ownership to the caller.
QDialog *DesignDialogLauncher::openTextDialog(CSVGView &view)
{
    auto *dialog = new DlgText(&view, QPointF(0.0, 0.0), &view); // owned by the view
    dialog->show();
    return dialog;
}

void DesignDialogLauncher::setTextDialogPosition(QDialog &dialog, const QPointF &position)
{
    // The cast gives null for a dialog of another type, and the call then does nothing.
    if (auto *text = qobject_cast<DlgText *>(&dialog))
        text->setPosition(position);
}

int DesignDialogLauncher::openPlotDialog(CSVGDocument &document, const QString &designName,
                                         QWidget *parent)
{
    DlgPlot dialog(&document, designName, parent);
    return dialog.exec();
}

std::optional<QString> DesignDialogLauncher::runGradientDialog()
{
    CDlgGradient dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getGradientXml();
}

std::optional<QString> DesignDialogLauncher::runPatternDialog()
{
    CDlgPattern dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getPatternXml();
}

std::optional<QSizeF> DesignDialogLauncher::runCanvasDialog(QWidget *parent)
{
    DlgCanvas dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getCanvasSize();
}

void DesignDialogLauncher::runAboutDialog()
{
    CDlgAbout dialog;
    dialog.exec();
}

std::optional<QSizeF> DesignDialogLauncher::runSizeModifyDialog(const QSizeF &size, QWidget *parent)
{
    DlgSizeModify dialog(size, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getResultSize();
}

std::optional<double>
DesignDialogLauncher::runSizeExpandDialog(bool withInward, const QString &title, QWidget *parent)
{
    DlgSizeExpand dialog(withInward, parent);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Only the distance leaves the dialog; the caller gets no other part of the expand value.
    return dialog.getExpandValue().distance;
}

std::optional<QList<Corvane::Polygon>>
DesignDialogLauncher::runTracingDialog(int mode, const QString &imageFile, QWidget *parent)
{
    ImagePerspectiveDialog dialog(mode, parent);
    // Background removal sends the login token of the running program.
    dialog.setSavedTokenSource([] {
        // The application is looked up when the token is asked for, not when the dialog opens.
        // Without an application the token is an empty string.
        const SVGApplication *app = SVGApplication::instance();
        return app ? app->savedToken() : QString();
    });
    // The image has to be set before exec(), which does not return until the dialog closes.
    dialog.setImageFile(imageFile);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getPolygons();
}

int DesignDialogLauncher::runSaveFile(const QString &svgText, const QImage &preview,
                                      QWidget *parent)
{
    SaveFile dialog(parent);
    dialog.setData(svgText, preview);
    return dialog.exec();
}
