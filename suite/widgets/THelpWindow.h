#pragma once
// The program's help, in Spanish: a Markdown file installed with the program
// (<folder of the executable>/../share/zentra/ayuda.md) shown in a window of its own, beside the
// work (not modal); Esc closes it. One window at a time: asked for again, the open one comes to
// the front.
#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace zentra {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // Where the help is installed for the running program.
    static QString HelpFile();
    // Shows the help read from `file` (HelpFile() when empty). A file that is missing or cannot
    // be read is told through the message service, and no window opens: null then. The window
    // deletes itself when closed.
    static THelpWindow* Open(QWidget* parent = nullptr, const QString& file = QString());
    static THelpWindow* Current() { return s_current; }

    QTextBrowser* Browser() const { return m_browser; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THelpWindow(QWidget* parent, const QString& markdown);
    QTextBrowser* m_browser;
    static QPointer<THelpWindow> s_current;
};

}  // namespace zentra
