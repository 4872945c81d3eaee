/*
 * Puts messages and questions on screen as modal boxes over the active window and turns the button
 * pressed back into an Answer. A plain message takes the detailed path with empty details, while
 * Ask builds its own box with Spanish captions. Each box lives only for its call; what stays
 * behind is the single service instance and, once a message has had details, the translator for
 * the details button.
 */
#include "TMessageBoxService.h"
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

namespace zentra {

namespace {

// The captions of the box's details button as the suite writes them (Qt's Spanish reads "Mostrar
// los detalles..."). Installed on the first box with details, after Qt's own texts, so it is asked
// first.
class DetailsButtonTexts final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string makes Qt go on to the next translator, so the texts not matched here keep
        // their usual translation.
        if (qstrcmp(context, "QMessageBox") != 0) return {};
        if (qstrcmp(source, "Show Details...") == 0) return QStringLiteral("Mostrar detalles…");
        if (qstrcmp(source, "Hide Details...") == 0) return QStringLiteral("Ocultar detalles…");
        return {};
    }
    // With no file loaded the base class would report itself empty; this one does have texts to
    // give.
    bool isEmpty() const override { return false; }
};

void InstallDetailsButtonTexts()
{
    // Owned by the application object: it lives as long as the texts it translates.
    static QPointer<DetailsButtonTexts> texts;
    // The pointer turns null when the application object deletes the translator, so a later
    // application object gets a new one.
    if (texts) return;
    texts = new DetailsButtonTexts;
    texts->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(texts);
}

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void TMessageBoxService::Show(MessageKind kind, const QString& text)
{
    ShowDetailed(kind, text, QString());
}

void TMessageBoxService::ShowDetailed(MessageKind kind, const QString& text, const QString& details)
{
    // Must come before setDetailedText, which creates the button whose caption is translated.
    if (!details.isEmpty()) InstallDetailsButtonTexts();
    QMessageBox box(IconOf(kind), QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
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
        // Esc answers Cancel when it is offered, otherwise No: with {Yes, No} it means No, with
        // {Yes, No, Cancel} it means Cancel.
        if (a == Answer::Cancel || (a == Answer::No && !answers.contains(Answer::Cancel))) box.setEscapeButton(button);
    }
    box.exec();
    // A clicked button that is not in the table, or none at all, counts as Cancel if that was
    // offered and as byDefault otherwise.
    return chosen.value(box.clickedButton(), answers.contains(Answer::Cancel) ? Answer::Cancel : byDefault);
}

void TMessageBoxService::Install()
{
    // Static because the message layer is handed its address, which must stay valid after this
    // call.
    static TMessageBoxService service;
    SetDefaultMessageService(&service);
}

}  // namespace zentra
