/*
 * Hosts a widget that belongs to a loaded module and reaches that module through two function
 * pointers. Embed places the widget in the central container, and an event filter there passes
 * each new size on. Closing and destruction both end in Unload.
 */
#include "HostWindow.h"
#include <QCloseEvent>
#include <QResizeEvent>

HostWindow::HostWindow(ResizeFn resize, UnloadFn unload)
    : m_resize(resize), m_unload(unload), m_container(new QWidget(this))
{
    setObjectName(QStringLiteral("zentraHostWindow"));
    m_container->setObjectName(QStringLiteral("zentraModuleArea"));
    setCentralWidget(m_container);
    m_container->installEventFilter(this);
}

HostWindow::~HostWindow()
{
    Unload();
}

void HostWindow::Embed(QWidget* form)
{
    m_form = form;
    const QSize size = form->size();
    form->setParent(m_container);
    form->move(0, 0);
    form->show();
    setWindowTitle(form->windowTitle());
    m_container->setMinimumSize(0, 0);
    resize(size);
}

void HostWindow::Unload()
{
    if (m_form) {
        // Out of our hierarchy first, so that only the module frees it.
        m_form->hide();
        m_form->setParent(nullptr);
        m_form = nullptr;
    }
    if (m_unload) {
        // The member is cleared before the call, so the destructor after a close, or a call made
        // from within the unload, finds nothing left to do.
        UnloadFn unload = m_unload;
        m_unload = nullptr;
        unload();
    }
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // The form asks about changes not saved yet; keeping it open keeps the window.
    if (m_form && !m_form->close()) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // m_form is a QPointer: it turns null if the module deletes the form itself, and the resizes
    // stop.
    if (watched == m_container && event->type() == QEvent::Resize && m_form && m_resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_resize(size.width(), size.height());
    }
    return QMainWindow::eventFilter(watched, event);
}
