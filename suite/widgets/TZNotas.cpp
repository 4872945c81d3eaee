/*
 * Opens an editor for the note tied to the current record and stores what the user typed. A click
 * runs MostrarNotas under a guard; it checks the record, builds the note's key from the form,
 * field and value, and runs a dialog around a local NoteStore. The same store object reads the
 * text and later saves it, so both belong to one opening of the dialog.
 */
#include "TZNotas.h"
#include "Application.h"
#include "Error.h"
#include "MessageService.h"
#include "NoteStore.h"
#include "SClientDataSet.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentra {

TZNotas::TZNotas(QWidget* parent, const QString& name) : QToolButton(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral("N"));
    setToolTip(QStringLiteral("Notas Zentra"));
    setFocusPolicy(Qt::NoFocus);
    // Errors thrown by MostrarNotas stop at this guard; code that calls the method directly must
    // handle them itself.
    connect(this, &QToolButton::clicked, this, [this] { Guard([this] { MostrarNotas(); }); });
}

void TZNotas::MostrarNotas()
{
    // The pointer is also null once the dataset has been destroyed, so it is tested before
    // anything is asked of it.
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        throw Error(QStringLiteral("No hay un registro al cual asociar notas."));
    // The trimmed value goes into the key: "15 " and "15" lead to the same note.
    const QString value = m_dataSet->FieldByName(m_campo)->AsString().trimmed();
    if (value.isEmpty())
        throw Error(QStringLiteral("El registro no tiene valor en '%1' para asociarle notas.").arg(m_campo));

    NoteStore note(m_dataSet->RemoteServer(), NoteKey{Application().Tag(), m_forma, m_campo, value});

    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("ZNotasDialog"));
    dialog.setWindowTitle(QStringLiteral("Notas Zentra - ") + m_tituloForma);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("%1: %2").arg(m_campo, value), &dialog));
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setObjectName(QStringLiteral("memNota"));
    memo->setPlainText(note.Text());
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("&Grabar"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("btnGrabar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancelar"));
    bool saved = false;
    // The flag is set only after Save returns, so a save that throws leaves it false.
    const auto save = [&] {
        note.Save(memo->toPlainText(), m_usuario);
        saved = true;
    };
    // A refused save keeps the dialog, and the text typed into it, on screen.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (Guard(save)) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, 260);
    const bool accepted = ExecDialog ? ExecDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // After "Grabar" the flag is already true and the note is not written twice.
    if (accepted && !saved) save();
}

}  // namespace zentra
