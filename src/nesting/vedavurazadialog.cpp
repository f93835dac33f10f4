#include "nesting/vedavurazadialog.h"

#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgrect.h"
#include "nesting/nestingfit.h"
#include "nesting/onlinenesterdialog.h"
#include "platform/userprompt.h"
#include "ui_vedavurazadialog.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QSettings>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

bool inchMode()
{
    return CSVGConfig::unit() == 1;
}

QString stoppingText()
{
    return VedaVurazaDialog::tr("Stopping Auto Nester") + QStringLiteral("...");
}

} // namespace

VedaVurazaDialog::VedaVurazaDialog(CSVGDocument *document, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::UIVedaVuraza>())
    , m_document(document)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(tr("VedaVuraza"));
    m_ui->labelMessageEff->hide();
    m_ui->selectEngine->setCurrentIndex(0);
    m_ui->selectEngine->hide();
    readSettings();
}

VedaVurazaDialog::~VedaVurazaDialog() = default;

void VedaVurazaDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("online"));
    m_ui->spinBox_time->setMaximum(60);

    const int length = settings.value(QStringLiteral("nesting_length"), -1).toInt();
    if (length < 0) {
        m_ui->rb_unlimit->setChecked(true);
    } else {
        m_ui->rb_length->setChecked(true);
        m_ui->spinBox_length->setValue(length);
    }
    m_ui->spinBox_length->setVisible(length > 0);

    m_ui->spinBox_time->setValue(settings.value(QStringLiteral("nesting_time"), 60).toInt());
    m_ui->doubleSpinBox_spacing->setValue(
        settings.value(QStringLiteral("nesting_spacing"), 2).toDouble());
    const double width = settings.value(QStringLiteral("nesting_width"), 1490).toDouble();
    // Whole inches, truncated; the tolerance keeps a width saved from whole
    // inches (58 x 25.4) from reading back one inch short.
    m_ui->spinBox_width->setValue(int(std::trunc(inchMode() ? width / mmPerInch + 1e-9 : width)));

    const int rotation = settings.value(QStringLiteral("nesting_rotation"), 0).toInt();
    if (rotation == 360)
        m_ui->rb_0->setChecked(true);
    else if (rotation == 180)
        m_ui->rb_180->setChecked(true);
    else if (rotation == 90)
        m_ui->rb_90->setChecked(true);
    else
        m_ui->rb_any->setChecked(true);
}

void VedaVurazaDialog::setDesignName(const QString &name)
{
    m_designName = name;
}

QString VedaVurazaDialog::paramsText(int time, double spacing, int rotation, double length,
                                     double width)
{
    QJsonObject params;
    params.insert(QStringLiteral("time"), time);
    params.insert(QStringLiteral("spacing"), spacing);
    params.insert(QStringLiteral("rotation"), rotation);
    params.insert(QStringLiteral("length"), length);
    params.insert(QStringLiteral("width"), width);
    // The nesting service reads Qt's binary JSON form.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray binary = QJsonDocument(params).toBinaryData();
    QT_WARNING_POP
    return QString::fromLatin1(binary.toBase64());
}

QJsonObject VedaVurazaDialog::buildJob(int time, double spacing, int rotation, double length,
                                       double width)
{
    // Copies of the selected pieces with their ids and transforms.
    const QString selection = m_document->copyPaste().selectionToSvgText();
    CSVGDocument jobDocument;
    jobDocument.createRoot();
    jobDocument.loadFromText(selection, false, false);
    if (CSVGElement *root = jobDocument.getRootElement())
        root->setAttribute(QStringLiteral("params"),
                           paramsText(time, spacing, rotation, length, width), true);
    QString data;
    CSVGRect noClip;
    noClip.clear();
    SvgWriter::exportSvgDocument(jobDocument, data, noClip, -1, 0.0, -1, -1, false);

    QJsonObject job;
    job.insert(QStringLiteral("data"), data);
    job.insert(QStringLiteral("name"), m_designName);
    job.insert(QStringLiteral("user"), QSettings().value(QStringLiteral("mobile")).toString());
    return job;
}

int VedaVurazaDialog::applyResult(CSVGDocument &document, const QByteArray &arrangedSvg)
{
    CSVGDocument arranged;
    arranged.appendSvgData(arrangedSvg);
    CSVGElement *root = arranged.getRootElement();
    if (!root)
        return 0;
    int applied = 0;
    const QString transform = CSVGElement::transformName();
    for (int i = 0; i < root->childCount(); ++i) {
        const CSVGElement *child = root->child(unsigned(i));
        if (!child->isShape())
            continue;
        CSVGElement *piece = document.getElementById(child->id());
        if (!piece)
            continue;
        // The service's transform already holds the piece's own: it replaces it.
        piece->setAttribute(transform, child->getAttribute(transform), true);
        piece->updateCTM(nullptr, true);
        piece->emitChanged();
        ++applied;
    }
    return applied;
}

void VedaVurazaDialog::on_pushButtonStart_clicked()
{
    if (!m_document)
        return;
    const double width = m_ui->spinBox_width->value() * (inchMode() ? mmPerInch : 1.0);
    const double length = m_ui->rb_unlimit->isChecked() ? -1.0 : m_ui->spinBox_length->value();
    const double spacing = m_ui->doubleSpinBox_spacing->value();
    int rotation = 0;
    if (m_ui->rb_0->isChecked())
        rotation = 360;
    else if (m_ui->rb_90->isChecked())
        rotation = 90;
    else if (m_ui->rb_180->isChecked())
        rotation = 180;
    const int time = m_ui->spinBox_time->value();

    // Written before the fit check, so a refused check keeps them too.
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("online"));
        settings.setValue(QStringLiteral("nesting_time"), time);
        settings.setValue(QStringLiteral("nesting_length"), length);
        settings.setValue(QStringLiteral("nesting_spacing"), spacing);
        settings.setValue(QStringLiteral("nesting_width"), width);
        settings.setValue(QStringLiteral("nesting_mode"), m_ui->selectEngine->currentIndex());
        settings.setValue(QStringLiteral("nesting_hole"),
                          CSVGConfig::value(QStringLiteral("NestingHole")).toString());
        settings.setValue(QStringLiteral("nesting_rotation"), rotation);
    }

    if (anyPieceTooLarge(m_document, width, length, rotation)) {
        UserPrompt::current().warning(
            tr("Warning"),
            tr("One or more components are too large: Vidur Adevira cannot fit them properly "
               "into the canvas. The graphic is larger than the width and length of the layout. "
               "Please adjust the components or Vidur Adevira settings and try again."));
        return;
    }

    OnlineNesterDialog online;
    online.setWindowModality(Qt::ApplicationModal);
    const QJsonObject job = buildJob(time, spacing, rotation, length, width);

    // The running job's id stays on the design while the online dialog runs.
    connect(&online, &OnlineNesterDialog::jobSubmitted, this,
            [this](const QString &jobId) { m_document->setOnlineNestingJob(jobId); });

    online.startService();
    online.setJob(job);
    online.setAutoSubmit(true);
    online.setJobTime(time);
    online.start();
    // Out of the way while the job runs; the result decides how this ends.
    hide();
    const int outcome = online.exec();
    m_document->setOnlineNestingJob(QString());

    if (outcome == QDialog::Accepted && !online.result().isEmpty()) {
        applyResult(*m_document, online.result());
        accept();
    } else {
        reject();
    }
}

void VedaVurazaDialog::on_pushButtonStop_clicked()
{
    m_ui->labelMessage->setText(stoppingText());
    m_ui->labelMessageEff->clear();
    reject();
}

void VedaVurazaDialog::changeMessage(const QString &message)
{
    m_ui->labelMessage->setText(message);
    m_ui->labelMessageEff->clear();
}

void VedaVurazaDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        on_pushButtonStop_clicked();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void VedaVurazaDialog::closeEvent(QCloseEvent *event)
{
    changeMessage(stoppingText());
    QDialog::closeEvent(event);
}

int runOnlineNesting(CSVGDocument &document, const QString &designName, QWidget *parent)
{
    VedaVurazaDialog dialog(&document, parent);
    dialog.setDesignName(designName);
    return dialog.exec();
}
