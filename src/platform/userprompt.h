#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

// Every message box and file question of the program goes through this layer,
// so that tests can answer it and no modal box is ever left waiting.
class UserPrompt
{
public:
    virtual ~UserPrompt();

    // The answers of a question that may drop work: its accept button, a
    // button that drops the work, and Cancel (also closing the box).
    enum class Answer { Accept, Discard, Cancel };

    virtual void warning(const QString &title, const QString &text) = 0;
    virtual void information(const QString &title, const QString &text) = 0;
    virtual void critical(const QString &title, const QString &text) = 0;
    // Returns the button chosen, or defaultButton's counterpart when the box is dismissed.
    virtual QMessageBox::StandardButton question(const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
        = 0;
    // Empty text when the user cancels.
    virtual QString openFileName(const QString &caption, const QString &folder,
                                 const QString &filter)
        = 0;
    // Asks for a file to write. One that exists already is replaced only when
    // the user says so (Cancel by default); otherwise the file dialog asks
    // again. Empty when the user cancels.
    QString fileToSave(const QString &caption, const QString &folder, const QString &filter);
    virtual QString existingFolder(const QString &caption, const QString &folder) = 0;
    // Several files at once; empty when the user cancels.
    virtual QStringList openFileNames(const QString &caption, const QString &folder,
                                      const QString &filter)
        = 0;
    // A warning with acceptText (accept role) and "Cancel": true only when the
    // user accepts; closing the box counts as Cancel. byDefault (Accept or
    // Cancel) is what Enter gives: a question whose accept drops work or ends
    // a job names Cancel. Rich text only when the caller builds the text itself.
    virtual bool confirm(const QString &title, const QString &text, const QString &acceptText,
                         Answer byDefault, Qt::TextFormat format = Qt::PlainText)
        = 0;
    // A warning with acceptText, discardText (drops work, so never the
    // default) and "Cancel" (also closing the box); byDefault is what Enter
    // gives. The base asks confirm() without the discard answer.
    virtual Answer choose(const QString &title, const QString &text, const QString &acceptText,
                          const QString &discardText, Answer byDefault);
    // The print setup question: lets the user choose and set up the printer;
    // true when the user accepts (printer then holds the choice).
    virtual bool printSetup(QPrinter &printer) = 0;
    // An information box whose only button counts seconds down, disabled,
    // and reads "OK" once they have run out; the box cannot be closed before.
    // 0 or less shows "OK" at once.
    virtual void countdown(const QString &text, int seconds) = 0;
    // A warning with one OK button whose text is shown in format; rich text only for texts
    // the program builds itself. The base hands the text to warning().
    virtual void formattedWarning(const QString &title, const QString &text, Qt::TextFormat format);
    // Asks for an opaque colour, starting from initial; an invalid colour when
    // the user cancels.
    virtual QColor color(const QColor &initial, const QString &title) = 0;

    // The prompt in use. On the window's thread: the one installed for this
    // thread, else the one a test installed, else the interactive one. On
    // any other thread: the one installed for that thread, else one that
    // hands messages to the window's thread to show and answers no question
    // (see OffThreadPrompt); never a box of the window's thread.
    static UserPrompt &current();

    // Whether a question asked off the window's thread ends the process
    // instead of being answered as dismissed. Tests turn it on, so that such
    // a question fails where it is asked.
    static void setOffThreadQuestionsFatal(bool fatal);

    // Installs a prompt for the lifetime of the guard and restores the previous one after.
    class Override
    {
    public:
        explicit Override(UserPrompt &prompt);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        UserPrompt *m_previous;
    };

    // Installs a prompt for the calling thread alone, for the lifetime of the
    // guard: work moved off the window's thread installs a DeferredPrompt so
    // that its messages are shown, in order, when its end is handled.
    class ThreadOverride
    {
    public:
        explicit ThreadOverride(UserPrompt &prompt);
        ~ThreadOverride();
        ThreadOverride(const ThreadOverride &) = delete;
        ThreadOverride &operator=(const ThreadOverride &) = delete;

    private:
        UserPrompt *m_previous;
    };

protected:
    // The file dialog alone: it asks nothing about a file that exists, which
    // fileToSave() does.
    virtual QString saveFileName(const QString &caption, const QString &folder,
                                 const QString &filter)
        = 0;

private:
    static UserPrompt *s_override;
    static thread_local UserPrompt *t_override;
};

// The questions of a prompt off the window's thread. Nobody can be asked
// there, so a question is a fault of the code that asks it: ask on the
// window's thread before the work starts, or when its end is handled there.
// Each one is logged as critical and answered as if dismissed (the box's
// escape button, no file, false, an invalid colour), or ends the process
// when setOffThreadQuestionsFatal is on.
class OffThreadPrompt : public UserPrompt
{
public:
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) final;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) final;
    QString existingFolder(const QString &caption, const QString &folder) final;
    QStringList openFileNames(const QString &caption, const QString &folder,
                              const QString &filter) final;
    // Answered as Cancel, and so is choose(), which asks it.
    bool confirm(const QString &title, const QString &text, const QString &acceptText,
                 Answer byDefault, Qt::TextFormat format) final;
    bool printSetup(QPrinter &printer) final;
    QColor color(const QColor &initial, const QString &title) final;

protected:
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) final;

private:
    static void unanswerable(const char *kind, const QString &title, const QString &text);
};

// Message boxes and file dialogs over the active window. Texts are shown as
// plain text: many come from files and servers.
class WidgetUserPrompt : public UserPrompt
{
public:
    void warning(const QString &title, const QString &text) override;
    void information(const QString &title, const QString &text) override;
    void critical(const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString existingFolder(const QString &caption, const QString &folder) override;
    QStringList openFileNames(const QString &caption, const QString &folder,
                              const QString &filter) override;
    bool confirm(const QString &title, const QString &text, const QString &acceptText,
                 Answer byDefault, Qt::TextFormat format) override;
    Answer choose(const QString &title, const QString &text, const QString &acceptText,
                  const QString &discardText, Answer byDefault) override;
    bool printSetup(QPrinter &printer) override;
    void countdown(const QString &text, int seconds) override;
    void formattedWarning(const QString &title, const QString &text,
                          Qt::TextFormat format) override;
    QColor color(const QColor &initial, const QString &title) override;
};
