#include "support/scriptedprompt.h"

#include <QPrinter>

namespace ZorbixTest {

ScriptedPrompt::ScriptedPrompt()
    : m_override(*this)
{
}

ScriptedPrompt::~ScriptedPrompt() = default;

int ScriptedPrompt::count(Kind kind) const
{
    return static_cast<int>(std::count_if(messages.cbegin(), messages.cend(),
                                          [kind](const Message &m) { return m.kind == kind; }));
}

void ScriptedPrompt::warning(const QString &title, const QString &text)
{
    messages.append({ Kind::Warning, title, text });
}

void ScriptedPrompt::information(const QString &title, const QString &text)
{
    messages.append({ Kind::Information, title, text });
}

void ScriptedPrompt::critical(const QString &title, const QString &text)
{
    messages.append({ Kind::Critical, title, text });
}

QMessageBox::StandardButton ScriptedPrompt::question(const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    messages.append({ Kind::Question, title, text });
    if (answers.isEmpty())
        return defaultButton;
    const QMessageBox::StandardButton answer = answers.dequeue();
    return buttons.testFlag(answer) ? answer : defaultButton;
}

QString ScriptedPrompt::nextFileName(Kind kind, const QString &caption)
{
    messages.append({ kind, caption, QString() });
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompt::openFileName(const QString &caption, const QString &, const QString &)
{
    return nextFileName(Kind::OpenFile, caption);
}

QString ScriptedPrompt::saveFileName(const QString &caption, const QString &, const QString &)
{
    return nextFileName(Kind::SaveFile, caption);
}

QString ScriptedPrompt::existingFolder(const QString &caption, const QString &)
{
    return nextFileName(Kind::Folder, caption);
}

QStringList ScriptedPrompt::openFileNames(const QString &caption, const QString &, const QString &)
{
    messages.append({ Kind::OpenFiles, caption, QString() });
    return fileLists.isEmpty() ? QStringList() : fileLists.dequeue();
}

bool ScriptedPrompt::confirm(const QString &title, const QString &text, const QString &,
                             Answer byDefault, Qt::TextFormat)
{
    messages.append({ Kind::Confirm, title, text, byDefault });
    return !confirmations.isEmpty() && confirmations.dequeue();
}

UserPrompt::Answer ScriptedPrompt::choose(const QString &title, const QString &text,
                                          const QString &, const QString &, Answer byDefault)
{
    messages.append({ Kind::Choose, title, text, byDefault });
    return choices.isEmpty() ? Answer::Cancel : choices.dequeue();
}

bool ScriptedPrompt::printSetup(QPrinter &printer)
{
    messages.append({ Kind::PrintSetup, QString(), QString() });
    if (printFiles.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printFiles.dequeue());
    return true;
}

void ScriptedPrompt::countdown(const QString &text, int seconds)
{
    messages.append({ Kind::Countdown, QString(), text });
    countdownSeconds.append(seconds);
}

QColor ScriptedPrompt::color(const QColor &, const QString &title)
{
    messages.append({ Kind::Color, title, QString() });
    return colors.isEmpty() ? QColor() : colors.dequeue();
}

} // namespace ZorbixTest
