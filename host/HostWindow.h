#pragma once
// The launcher's main window: embeds the module's form, forwards its own resizes to the module,
// and unloads the module when it closes. Closing first closes the form, which may refuse (the
// user keeps changes not saved yet): then the window stays open. The form stays the module's: the
// window lets go of it before the unload frees it.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    using ResizeFn = void (*)(std::int32_t, std::int32_t);
    using UnloadFn = void (*)();

    HostWindow(ResizeFn resize, UnloadFn unload);
    ~HostWindow() override;

    // Shows `form` inside the window and takes its caption as the window title.
    void Embed(QWidget* form);
    // Lets go of the form and calls the module's unload; idempotent.
    void Unload();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ResizeFn m_resize;
    UnloadFn m_unload;
    QWidget* m_container;
    QPointer<QWidget> m_form;
};
