#include "canvas/dialoglauncher.h"

#include <QDialog>

DialogLauncher *DialogLauncher::s_installed = nullptr;

DialogLauncher::~DialogLauncher() = default;

DialogLauncher &DialogLauncher::current()
{
    if (s_installed)
        return *s_installed;
    static DialogLauncher refusing;
    return refusing;
}

void DialogLauncher::install(DialogLauncher *launcher)
{
    s_installed = launcher;
}

DialogLauncher::Override::Override(DialogLauncher &launcher)
    : m_previous(s_installed)
{
    s_installed = &launcher;
}

DialogLauncher::Override::~Override()
{
    s_installed = m_previous;
}

QDialog *DialogLauncher::openTextDialog(CSVGView &)
{
    return nullptr;
}

void DialogLauncher::setTextDialogPosition(QDialog &, const QPointF &) { }

int DialogLauncher::openPlotDialog(CSVGDocument &, const QString &, QWidget *)
{
    return QDialog::Rejected;
}

int DialogLauncher::execLocalPlacement(CSVGDocument &, QWidget *)
{
    return QDialog::Rejected;
}

std::optional<QString> DialogLauncher::runGradientDialog()
{
    return std::nullopt;
}

std::optional<QString> DialogLauncher::runPatternDialog()
{
    return std::nullopt;
}

std::optional<QSizeF> DialogLauncher::runCanvasDialog(QWidget *)
{
    return std::nullopt;
}

void DialogLauncher::runAboutDialog() { }

int DialogLauncher::runOnlineNesting(CSVGDocument &, const QString &, QWidget *)
{
    return QDialog::Rejected;
}

std::optional<QSizeF> DialogLauncher::runSizeModifyDialog(const QSizeF &, QWidget *)
{
    return std::nullopt;
}

std::optional<double> DialogLauncher::runSizeExpandDialog(bool, const QString &, QWidget *)
{
    return std::nullopt;
}

std::optional<QList<Corvane::Polygon>> DialogLauncher::runTracingDialog(int, const QString &,
                                                                        QWidget *)
{
    return std::nullopt;
}

int DialogLauncher::runSaveFile(const QString &, const QImage &, QWidget *)
{
    return QDialog::Rejected;
}
