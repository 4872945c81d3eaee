#include "TMessageBoxService.h"
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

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

Answer TMessageBoxService::Ask(const QString& text, const QList<Answer>& answers, Answer byDefault)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QHash<QAbstractButton*, Answer> chosen;
    for (Answer a : answers) {
        QString caption;
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        switch (a) {
        case Answer::Save: caption = QStringLiteral("&Grabar"); break;
        case Answer::Discard: caption = QStringLiteral("&Descartar"); role = QMessageBox::DestructiveRole; break;
        case Answer::Cancel: caption = QStringLiteral("&Cancelar"); role = QMessageBox::RejectRole; break;
        case Answer::Yes: caption = QStringLiteral("&Sí"); role = QMessageBox::YesRole; break;
        case Answer::No: caption = QStringLiteral("&No"); role = QMessageBox::NoRole; break;
        }
        QPushButton* button = box.addButton(caption, role);
        chosen.insert(button, a);
        if (a == byDefault) box.setDefaultButton(button);
        if (a == Answer::Cancel || (a == Answer::No && !answers.contains(Answer::Cancel))) box.setEscapeButton(button);
    }
    box.exec();
    return chosen.value(box.clickedButton(), answers.contains(Answer::Cancel) ? Answer::Cancel : byDefault);
}

void TMessageBoxService::Install()
{
    static TMessageBoxService service;
    SetDefaultMessageService(&service);
}

}  // namespace zentra
