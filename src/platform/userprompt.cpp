#include "platform/userprompt.h"

#include "platform/zxmessagebox.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThread>

#include <atomic>

Q_LOGGING_CATEGORY(lcPrompt, "zorbix.platform.prompt")

UserPrompt *UserPrompt::s_override = nullptr;
thread_local UserPrompt *UserPrompt::t_override = nullptr;

namespace {

std::atomic<bool> g_offThreadQuestionsFatal { false };

bool onWindowThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

// What a thread without a prompt of its own gets: its messages are shown on
// the window's thread, through the prompt in use there, once its event loop
// comes to them.
class WindowThreadMessages : public OffThreadPrompt
{
public:
    void warning(const QString &title, const QString &text) override
    {
        post([title, text] { UserPrompt::current().warning(title, text); });
    }
    void information(const QString &title, const QString &text) override
    {
        post([title, text] { UserPrompt::current().information(title, text); });
    }
    void critical(const QString &title, const QString &text) override
    {
        post([title, text] { UserPrompt::current().critical(title, text); });
    }
    void countdown(const QString &text, int seconds) override
    {
        post([text, seconds] { UserPrompt::current().countdown(text, seconds); });
    }
    void formattedWarning(const QString &title, const QString &text, Qt::TextFormat format) override
    {
        post(
            [title, text, format] { UserPrompt::current().formattedWarning(title, text, format); });
    }

private:
    template<typename Show> static void post(Show show)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(show),
                                  Qt::QueuedConnection);
    }
};

} // namespace

UserPrompt::~UserPrompt() = default;

UserPrompt &UserPrompt::current()
{
    if (t_override)
        return *t_override;
    if (!onWindowThread()) {
        static WindowThreadMessages offThread;
        return offThread;
    }
    if (s_override)
        return *s_override;
    static WidgetUserPrompt interactive;
    return interactive;
}

void UserPrompt::setOffThreadQuestionsFatal(bool fatal)
{
    g_offThreadQuestionsFatal = fatal;
}

UserPrompt::Override::Override(UserPrompt &prompt)
    : m_previous(s_override)
{
    s_override = &prompt;
}

UserPrompt::Override::~Override()
{
    s_override = m_previous;
}

UserPrompt::ThreadOverride::ThreadOverride(UserPrompt &prompt)
    : m_previous(t_override)
{
    t_override = &prompt;
}

UserPrompt::ThreadOverride::~ThreadOverride()
{
    t_override = m_previous;
}

UserPrompt::Answer UserPrompt::choose(const QString &title, const QString &text,
                                      const QString &acceptText, const QString &, Answer byDefault)
{
    return confirm(title, text, acceptText, byDefault) ? Answer::Accept : Answer::Cancel;
}

QString UserPrompt::fileToSave(const QString &caption, const QString &folder, const QString &filter)
{
    QString start = folder;
    for (;;) {
        const QString chosen = saveFileName(caption, start, filter);
        if (chosen.isEmpty() || !QFileInfo::exists(chosen))
            return chosen;
        const QString text = QCoreApplication::translate(
                                 "UserPrompt", "%1 already exists. Do you want to replace it?")
                                 .arg(QFileInfo(chosen).fileName());
        if (confirm(QCoreApplication::translate("UserPrompt", "Warning"), text,
                    QCoreApplication::translate("UserPrompt", "Replace"), Answer::Cancel))
            return chosen;
        start = chosen;
    }
}

namespace {

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void WidgetUserPrompt::warning(const QString &title, const QString &text)
{
    showBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetUserPrompt::information(const QString &title, const QString &text)
{
    showBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetUserPrompt::critical(const QString &title, const QString &text)
{
    showBox(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton WidgetUserPrompt::question(const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return showBox(QMessageBox::Question, title, text, buttons, defaultButton);
}

QString WidgetUserPrompt::openFileName(const QString &caption, const QString &folder,
                                       const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString WidgetUserPrompt::saveFileName(const QString &caption, const QString &folder,
                                       const QString &filter)
{
    // Replacing a file is asked by fileToSave(), where every prompt asks it.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter,
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

QString WidgetUserPrompt::existingFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}

QStringList WidgetUserPrompt::openFileNames(const QString &caption, const QString &folder,
                                            const QString &filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), caption, folder, filter);
}

namespace {

// A warning with the accept button, the discard button when there is a text
// for it, and Cancel; Enter gives byDefault, Escape and closing give Cancel.
UserPrompt::Answer askWarning(const QString &title, const QString &text, const QString &acceptText,
                              const QString &discardText, UserPrompt::Answer byDefault,
                              Qt::TextFormat format)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(format == Qt::RichText ? Qt::RichText : Qt::PlainText);
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton *discard = discardText.isEmpty()
        ? nullptr
        : box.addButton(discardText, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Without a default the first button of the accept role would take Enter.
    box.setDefaultButton(byDefault == UserPrompt::Answer::Accept ? accept : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == accept)
        return UserPrompt::Answer::Accept;
    if (discard && box.clickedButton() == discard)
        return UserPrompt::Answer::Discard;
    return UserPrompt::Answer::Cancel;
}

} // namespace

bool WidgetUserPrompt::confirm(const QString &title, const QString &text, const QString &acceptText,
                               Answer byDefault, Qt::TextFormat format)
{
    return askWarning(title, text, acceptText, QString(), byDefault, format) == Answer::Accept;
}

UserPrompt::Answer WidgetUserPrompt::choose(const QString &title, const QString &text,
                                            const QString &acceptText, const QString &discardText,
                                            Answer byDefault)
{
    return askWarning(title, text, acceptText, discardText, byDefault, Qt::PlainText);
}

bool WidgetUserPrompt::printSetup(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void WidgetUserPrompt::countdown(const QString &text, int seconds)
{
    ZXMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::NoButton,
                     QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.startCountdown(seconds);
    box.exec();
}

void UserPrompt::formattedWarning(const QString &title, const QString &text, Qt::TextFormat)
{
    warning(title, text);
}

void WidgetUserPrompt::formattedWarning(const QString &title, const QString &text,
                                        Qt::TextFormat format)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(format == Qt::RichText ? Qt::RichText : Qt::PlainText);
    box.exec();
}

QColor WidgetUserPrompt::color(const QColor &initial, const QString &title)
{
    // getColor gives an invalid colour when the dialog is cancelled.
    return QColorDialog::getColor(initial, QApplication::activeWindow(), title);
}

void OffThreadPrompt::unanswerable(const char *kind, const QString &title, const QString &text)
{
    const QString message = QStringLiteral("A %1 was asked off the window's thread, where nobody "
                                           "can answer it, and counts as dismissed: \"%2\" %3")
                                .arg(QLatin1String(kind), title, text);
    if (g_offThreadQuestionsFatal)
        qFatal("%s", qPrintable(message));
    qCCritical(lcPrompt).noquote() << message;
}

QMessageBox::StandardButton OffThreadPrompt::question(const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton)
{
    unanswerable("question", title, text);
    // What dismissing the box would give: its escape button, else No.
    for (QMessageBox::StandardButton button :
         { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close }) {
        if (buttons.testFlag(button))
            return button;
    }
    return QMessageBox::NoButton;
}

QString OffThreadPrompt::openFileName(const QString &caption, const QString &, const QString &)
{
    unanswerable("file question", caption, QString());
    return QString();
}

QString OffThreadPrompt::saveFileName(const QString &caption, const QString &, const QString &)
{
    unanswerable("file question", caption, QString());
    return QString();
}

QString OffThreadPrompt::existingFolder(const QString &caption, const QString &)
{
    unanswerable("folder question", caption, QString());
    return QString();
}

QStringList OffThreadPrompt::openFileNames(const QString &caption, const QString &, const QString &)
{
    unanswerable("file question", caption, QString());
    return QStringList();
}

bool OffThreadPrompt::confirm(const QString &title, const QString &text, const QString &, Answer,
                              Qt::TextFormat)
{
    unanswerable("confirmation", title, text);
    return false;
}

bool OffThreadPrompt::printSetup(QPrinter &)
{
    unanswerable("print setup", QString(), QString());
    return false;
}

QColor OffThreadPrompt::color(const QColor &, const QString &title)
{
    unanswerable("colour question", title, QString());
    return QColor();
}
