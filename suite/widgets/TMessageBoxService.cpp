#include "TMessageBoxService.h"
#include <QApplication>
#include <QMessageBox>

namespace zentra {

void TMessageBoxService::Show(MessageKind kind, const QString& text)
{
    QWidget* parent = QApplication::activeWindow();
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    }
}

void TMessageBoxService::Install()
{
    static TMessageBoxService service;
    SetDefaultMessageService(&service);
}

}  // namespace zentra
