#include "dialogs/textdialog.h"

#include "canvas/svgview.h"
#include "document/toolnumbers.h"
#include "editing/toolstatemachine.h"
#include "platform/userprompt.h"
#include "ui_textdialog.h"

#include <QTextCharFormat>
#include <QTimer>
#include <QValidator>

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

// Refuses a text longer than a design may hold: the field keeps what it had.
class LetterLimit : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return input.size() <= CSVGDocument::MaxLetters ? Acceptable : Invalid;
    }
};

} // namespace

DlgText::DlgText(CSVGView *view, const QPointF &position, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UIText>())
    , m_view(view)
{
    ui->setupUi(this);
    // One letter more than the limit still goes in, so that a longer text is
    // refused, not cut short in silence.
    ui->editText->setMaxLength(CSVGDocument::MaxLetters + 1);
    ui->editText->setValidator(new LetterLimit(this));
    connect(ui->editText, &QLineEdit::inputRejected, this, [this] {
        // A paste is rejected twice (cut at the length, refused as too long):
        // one message, once the field has its text back.
        if (!m_refusalPending)
            QTimer::singleShot(0, this, &DlgText::refuseLongText);
        m_refusalPending = true;
    });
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

void DlgText::refuseLongText()
{
    m_refusalPending = false;
    UserPrompt::current().warning(
        tr("Warning"),
        tr("The text holds more than %1 letters and cannot be placed: please place it in "
           "parts.")
            .arg(CSVGDocument::MaxLetters));
}

void DlgText::accept()
{
    CSVGDocument &document = m_view->document();
    const QString text = ui->editText->text().trimmed();
    if (text.size() > CSVGDocument::MaxLetters) {
        refuseLongText();
        return;
    }
    if (!text.isEmpty()) {
        QFont font = ui->fontComboBox->currentFont();
        font.setLetterSpacing(QFont::AbsoluteSpacing, ui->spinSpacing->value());
        font.setPointSize(ui->spinSize->value());
        QTextCharFormat format;
        format.setFont(font);
        // Its outlines are made off the window's thread; the text goes in
        // once they are there.
        m_view->placeTextWhenReady(
            text, format, QPointF(coordinate(ui->editX->text()), coordinate(ui->editY->text())));
    }
    ToolStateMachine::setTool(document, Tool::Select);
    QDialog::accept();
}
