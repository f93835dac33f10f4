#include "dialogs/textdialog.h"

#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "editing/textplacement.h"
#include "editing/toolstatemachine.h"
#include "ui_textdialog.h"

#include <QTextCharFormat>

namespace {

QString coordinateText(double value)
{
    return QString::number(value, 'g', 6);
}

// Locale-free; anything that is not a number counts as 0.
double coordinate(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}
} // namespace

DlgText::DlgText(CSVGView *view, const QPointF &position, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UIText>())
    , m_view(view)
{
    ui->setupUi(this);
    setPosition(position);
    ui->editText->setFocus(Qt::OtherFocusReason);
    connect(ui->buttonPos, &QPushButton::clicked, this,
            [this] { m_view->setPickingPosition(true); });
}

DlgText::~DlgText() = default;

void DlgText::setPosition(const QPointF &position)
{
    ui->editX->setText(coordinateText(position.x()));
    ui->editY->setText(coordinateText(position.y()));
}

void DlgText::accept()
{
    CSVGDocument &document = m_view->document();
    const QString text = ui->editText->text().trimmed();
    if (!text.isEmpty()) {
        QFont font = ui->fontComboBox->currentFont();
        font.setLetterSpacing(QFont::AbsoluteSpacing, ui->spinSpacing->value());
        font.setPointSize(ui->spinSize->value());
        QTextCharFormat format;
        format.setFont(font);
        TextPlacement::createTextElements(document, text, format, coordinate(ui->editX->text()),
                                          coordinate(ui->editY->text()));
        document.setContentChanged(true, true);
    }
    ToolStateMachine::setTool(document, Tool::Select);
    QDialog::accept();
}
