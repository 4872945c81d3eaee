/*
 * Shows the help text, a Markdown file, in a window of its own. Open reads the file, creates the
 * window or reuses the one s_current points to, and brings it to the front. Closing destroys the
 * window, which clears s_current, so a later Open builds a new one.
 */
#include "THelpWindow.h"
#include "MessageService.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zentra {

QPointer<THelpWindow> THelpWindow::s_current;

QString THelpWindow::HelpFile()
{
    // With the program in /opt/app/bin, cleanPath turns the joined path into
    // /opt/app/share/zentra/ayuda.md, which also reads well in the warning.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zentra/ayuda.md"));
}

THelpWindow* THelpWindow::Open(QWidget* parent, const QString& file)
{
    const QString path = file.isEmpty() ? HelpFile() : file;
    QFile help(path);
    // Tested before any window is touched: on failure the user gets the warning, the caller gets
    // null, and a help window already open stays as it was.
    if (!help.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("No se encuentra la ayuda: falta el archivo «%1», que se instala con el programa.")
                        .arg(QDir::toNativeSeparators(path)),
                    MessageKind::Warning);
        return nullptr;
    }
    const QString markdown = QString::fromUtf8(help.readAll());
    if (!s_current) s_current = new THelpWindow(parent, markdown);
    s_current->show();
    s_current->raise();
    s_current->activateWindow();
    return s_current;
}

THelpWindow::THelpWindow(QWidget* parent, const QString& markdown) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAyuda"));
    // Callers must not keep the pointer Open returns past the closing of the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ayuda - Anticipos sobre Cesantías"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtAyuda"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setMarkdown(markdown);
    // The filter sees the browser's keys before the browser does; eventFilter depends on it to
    // catch Escape.
    m_browser->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(780, 660);
}

bool THelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Read and put away with the keyboard alone (the text would take Esc for itself).
    if (watched == m_browser && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape with a modifier such as Shift goes on to the browser.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentra
