#include "nesting/vavozarazdialog.h"

#include "model/svgelement.h"
#include "nesting/documentplacement.h"
#include "platform/userprompt.h"
#include "ui_vavozarazdialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>

namespace Orvix::Placement {

namespace {
constexpr int kPollIntervalMs = 1000;
constexpr double kNoEfficiency = 0.00001; // percent

void pumpEvents()
{
    QCoreApplication::processEvents();
}

// Sets a flag for the lifetime of the guard.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};
} // namespace

VavoZarazDialog::VavoZarazDialog(CSVGDocument *document, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    , ui(std::make_unique<Ui::AutomaticMarker>())
    , m_document(document)
{
    ui->setupUi(this);
    setWindowTitle(tr("VavoZaraz"));
    ui->label->hide();
    m_idleMessage = ui->labelMessage->text();
    m_queue = new BackgroundQueue(this);

    QSettings settings;
    settings.beginGroup(PlacementSettings::group);
    ui->spinBox_time->setValue(
        settings.value(PlacementSettings::time, PlacementSettings::defaultTime).toInt());
    ui->doubleSpinBox_spacing->setValue(settings.value(PlacementSettings::spacing, 0.0).toDouble());
    ui->spinBox_width->setValue(
        settings.value(PlacementSettings::width, PlacementSettings::defaultWidth).toInt());
    switch (settings.value(PlacementSettings::rotation, 0).toInt()) {
    case 0:
        ui->rb_0->setChecked(true);
        break;
    case 90:
        ui->rb_90->setChecked(true);
        break;
    case 180:
        ui->rb_180->setChecked(true);
        break;
    default:
        break;
    }
}

VavoZarazDialog::~VavoZarazDialog() = default;

void VavoZarazDialog::on_btStart_clicked()
{
    if (m_preparing)
        return; // one preparation at a time
    int rotation = 0;
    if (ui->rb_0->isChecked())
        rotation = 0;
    else if (ui->rb_90->isChecked())
        rotation = 90;
    else if (ui->rb_180->isChecked())
        rotation = 180;
    {
        QSettings settings;
        settings.beginGroup(PlacementSettings::group);
        settings.setValue(PlacementSettings::time, ui->spinBox_time->value());
        settings.setValue(PlacementSettings::spacing, ui->doubleSpinBox_spacing->value());
        settings.setValue(PlacementSettings::width, ui->spinBox_width->value());
        settings.setValue(PlacementSettings::rotation, rotation);
    }

    try {
        if (m_pollTimer)
            m_pollTimer->stop(); // the poll belongs to the run being replaced
        auto placement = std::make_shared<DocumentPlacement>();
        m_placement = placement;
        m_started = false;
        if (!placement->takePieces(m_document)) {
            warnStartFailed(refusedText(), Qt::RichText);
            return;
        }
        // Flattening and growing the outlines and the engine's own preparation take long for
        // thousands of pieces: they run off the window's thread, which meanwhile stays live.
        ui->btStart->setEnabled(false);
        ui->labelMessage->setText(tr("Preparing the pieces..."));
        m_preparing = m_queue->post<StartOutcome>(
            [placement](BackgroundQueue::Control &) {
                StartOutcome outcome;
                try {
                    placement->buildPieces();
                    outcome.running = placement->start();
                } catch (const std::exception &error) {
                    outcome.threw = true;
                    outcome.what = QString::fromLocal8Bit(error.what());
                } catch (...) {
                    outcome.threw = true;
                }
                return outcome;
            },
            [this](StartOutcome outcome) { started(outcome); });
    } catch (const std::exception &error) {
        qDebug() << error.what();
        warnStartFailed(tr("Failed to start automatic placement."), Qt::PlainText);
    } catch (...) {
        warnStartFailed(tr("Failed to start automatic placement."), Qt::PlainText);
    }
}

void VavoZarazDialog::started(const StartOutcome &outcome)
{
    m_preparing.reset();
    ui->btStart->setEnabled(true);
    ui->labelMessage->setText(m_idleMessage);
    if (outcome.threw) {
        if (!outcome.what.isEmpty())
            qDebug() << outcome.what;
        warnStartFailed(tr("Failed to start automatic placement."), Qt::PlainText);
        return;
    }
    if (outcome.running) {
        m_pollTimer = std::make_unique<QTimer>(this);
        m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
        connect(m_pollTimer.get(), &QTimer::timeout, this, &VavoZarazDialog::processOneThing);
        m_pollTimer->setInterval(kPollIntervalMs);
        m_pollTimer->start();
        m_runClock.start();
        ui->btStart->hide(); // only Stop is left once the pieces were handed over
        return;
    }
    const QString oversized = oversizedPiecesText();
    if (!oversized.isEmpty()) {
        warnStartFailed(tr("Failed to start automatic placement.") + QLatin1Char('\n') + oversized,
                        Qt::PlainText);
        return;
    }
    warnStartFailed(refusedText(), Qt::RichText);
}

QString VavoZarazDialog::refusedText()
{
    return tr("Failed to start automatic placement.<br/><p style = \"color:rgb(255, "
              "0, 0); \">Please check if any piece are too large</p>");
}

QString VavoZarazDialog::oversizedPiecesText() const
{
    // A few are named; a design with many such pieces needs a wider film or smaller pieces.
    constexpr int kNamed = 5;
    const auto oversized = m_placement->oversizedPieces();
    QStringList lines;
    for (const auto &piece : oversized) {
        if (lines.size() == kNamed) {
            lines.append(tr("%1 more pieces do not fit either.").arg(oversized.size() - kNamed));
            break;
        }
        const auto placed = m_placement->placedPieces().find(piece.id);
        if (placed == m_placement->placedPieces().end())
            continue;
        // Every piece has an id, written or given on reading.
        const QString name = placed->second.first->id();
        lines.append(tr("The piece \"%1\" needs %2 mm across the film in every allowed turn "
                        "(spacing included); the film is %3 mm wide.")
                         .arg(name, QString::number(piece.acrossMm, 'f', 1),
                              QString::number(m_placement->sheetWidth(), 'f', 1)));
    }
    return lines.join(QLatin1Char('\n'));
}

void VavoZarazDialog::warnStartFailed(const QString &text, Qt::TextFormat format)
{
    UserPrompt::current().formattedWarning(tr("Warring"), text, format);
}

qint64 VavoZarazDialog::runElapsedMs() const
{
    return m_runClock.isValid() ? m_runClock.elapsed() : 0;
}

void VavoZarazDialog::processOneThing()
{
    if (!m_placement || m_stopping || m_preparing)
        return;
    const QString caption = (m_placement->isPlacementPerSection() ? tr("Combined Efficiency")
                                                                  : tr("Achieved Efficiency"))
        + QStringLiteral(": ");
    const PlacementInfo info = m_placement->placementInfo();
    if (!info.valid)
        return;
    if (!m_started) {
        double total = 0;
        for (double section : info.sectionTimes)
            total += section;
        m_totalTime = std::isfinite(total) ? std::clamp(total, 0.0, double(INT_MAX)) : 0.0;
        ui->progressBar->setRange(0, int(m_totalTime));
        m_started = true;
    }

    const qint64 elapsed = runElapsedMs() / 1000;
    ui->progressBar->setValue(int(std::min<qint64>(elapsed, INT_MAX)));
    const qint64 remaining = qint64(std::max(m_totalTime - double(elapsed), 0.0));
    if (remaining == 0) {
        // The time is up: Stop takes the best layout found, also one that came only now.
        changeMessage(tr("Stopping DudiZirede") + QStringLiteral("..."));
        on_btStop_clicked();
        return;
    }

    const qint64 hours = remaining / 3600;
    const qint64 minutes = (remaining % 3600) / 60;
    const qint64 seconds = remaining % 60;
    QString timeText = tr("Time Remaining") + QStringLiteral(": ");
    const QLatin1Char blank(' ');
    if (hours > 0)
        timeText += QString::number(hours) + blank + tr("Hr") + blank + QString::number(minutes)
            + blank + tr("Min") + blank;
    else
        timeText += QString::number(minutes) + blank + tr("Min") + blank + QString::number(seconds)
            + blank + tr("Sec") + QStringLiteral("\t\t");

    const double percent = info.efficiency * 100.0;
    changeMessage(timeText);
    if (percent > kNoEfficiency) {
        ui->labelMessageEff->setText(caption + QString::number(percent, 'g', 6) + QLatin1Char('%'));
        if (percent > m_bestEfficiency) {
            m_bestEfficiency = percent;
            m_placement->applyPlacement(m_placement->placement());
        }
    }
}

bool VavoZarazDialog::applyWhenBetter()
{
    const PlacementInfo info = m_placement->placementInfo();
    if (!info.valid)
        return false;
    const double percent = info.efficiency * 100.0;
    if (percent > kNoEfficiency && percent > m_bestEfficiency) {
        m_bestEfficiency = percent;
        m_placement->applyPlacement(m_placement->placement());
    }
    return true;
}

void VavoZarazDialog::changeMessage(const QString &message)
{
    if (!m_placement)
        return;
    ui->labelMessage->setText(m_placement->placementType() == Type2 ? QString() : message);
    ui->labelMessageEff->clear();
}

void VavoZarazDialog::on_btStop_clicked()
{
    if (m_stopping)
        return; // Stop reached again while the events of the first one are processed
    bool noneFound = false;
    {
        const FlagGuard stopping(m_stopping);
        // No poll after Stop: a closed dialog never moves pieces.
        if (m_pollTimer)
            m_pollTimer->stop();
        if (m_preparing) {
            // Stopped while the pieces were being prepared: nothing was laid out. The
            // preparation ends on its own and lets its engine go there.
            m_preparing->cancel();
            m_preparing.reset();
            m_placement.reset();
            noneFound = true;
        } else if (m_placement) {
            // A layout may have come since the last poll, or at the very end of the time.
            if (m_started || m_placement->placementInfo().valid) {
                try {
                    setEnabled(false);
                    pumpEvents();
                    changeMessage(tr("Stopping DudiZirede") + QStringLiteral("..."));
                    m_started = false;
                    if (m_placement) {
                        m_placement->stop(pumpEvents);
                        // The search has ended: its best layout is final.
                        noneFound = !applyWhenBetter();
                        m_placement.reset();
                    }
                } catch (...) {
                    // Stopping goes on to closing whatever the engine says.
                }
            } else {
                noneFound = true;
            }
        }
    }
    if (noneFound)
        UserPrompt::current().information(
            tr("VavoZaraz"),
            tr("No layout was found in the time the search had: the pieces "
               "were not moved."));
    close();
}

void VavoZarazDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        on_btStop_clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Orvix::Placement
