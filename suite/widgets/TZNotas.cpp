#include "TZNotas.h"
#include "Application.h"
#include "Error.h"
#include "SClientDataSet.h"
#include "TMessageBoxService.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentra {

TZNotas::TZNotas(QWidget* parent, const QString& name) : QToolButton(parent)
{
    TMessageBoxService::Install();
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral("N"));
    setToolTip(QStringLiteral("Notas Zentra"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { Guard([this] { MostrarNotas(); }); });
}

void TZNotas::MostrarNotas()
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        throw Error(QStringLiteral("No hay un registro al cual asociar notas."));
    const QString value = m_dataSet->FieldByName(m_campo)->AsString().trimmed();
    if (value.isEmpty()) throw Error(QStringLiteral("El registro no tiene valor en '%1' para asociarle notas.").arg(m_campo));

    SClientDataSet notes(nullptr, QStringLiteral("CdsGnNotas"));
    notes.SetProviderName(QStringLiteral("DtsPGnNotas"));
    notes.SetSMainTable(QStringLiteral("GN_NOTAS"));
    notes.SetRemoteServer(m_dataSet->RemoteServer());
    const int key = pfInUpdate | pfInWhere | pfInKey;
    (new SField(&notes, QStringLiteral("COD_EMPR"), FieldType::SmallInt))->SetProviderFlags(key);
    (new SField(&notes, QStringLiteral("NOM_FORM"), FieldType::String, 40))->SetProviderFlags(key);
    (new SField(&notes, QStringLiteral("NOM_CAMP"), FieldType::String, 30))->SetProviderFlags(key);
    (new SField(&notes, QStringLiteral("VAL_CAMP"), FieldType::String, 60))->SetProviderFlags(key);
    (new SField(&notes, QStringLiteral("TEX_NOTA"), FieldType::String, 4000))->SetProviderFlags(pfInUpdate);
    (new SField(&notes, QStringLiteral("ACT_USUA"), FieldType::String, 8))->SetProviderFlags(pfInUpdate);
    (new SField(&notes, QStringLiteral("ACT_HORA"), FieldType::DateTime))->SetProviderFlags(pfInUpdate);
    notes.SQL().Add(QStringLiteral("SELECT COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA, ACT_USUA, ACT_HORA FROM GN_NOTAS"));
    notes.SQL().Add(QStringLiteral("WHERE COD_EMPR = :CODEMPR AND NOM_FORM = :NOMFORM AND NOM_CAMP = :NOMCAMP AND VAL_CAMP = :VALCAMP"));
    notes.ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Application().Tag());
    notes.ParamByName(QStringLiteral("NOMFORM")).SetAsString(m_forma);
    notes.ParamByName(QStringLiteral("NOMCAMP")).SetAsString(m_campo);
    notes.ParamByName(QStringLiteral("VALCAMP")).SetAsString(value);
    notes.Open();
    const bool exists = !notes.IsEmpty();

    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("ZNotasDialog"));
    dialog.setWindowTitle(QStringLiteral("Notas Zentra - ") + m_tituloForma);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("%1: %2").arg(m_campo, value), &dialog));
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setObjectName(QStringLiteral("memNota"));
    memo->setPlainText(exists ? notes.FieldByName(QStringLiteral("TEX_NOTA"))->AsString() : QString());
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("&Grabar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, 260);
    const bool accepted = ExecDialog ? ExecDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;

    const QString text = memo->toPlainText();
    if (text.trimmed().isEmpty()) {
        if (exists) notes.Delete();
        return;
    }
    if (exists) {
        notes.Edit();
    } else {
        notes.Insert();
        notes.FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(Application().Tag());
        notes.FieldByName(QStringLiteral("NOM_FORM"))->SetAsString(m_forma);
        notes.FieldByName(QStringLiteral("NOM_CAMP"))->SetAsString(m_campo);
        notes.FieldByName(QStringLiteral("VAL_CAMP"))->SetAsString(value);
    }
    notes.FieldByName(QStringLiteral("TEX_NOTA"))->SetAsString(text);
    notes.FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(m_usuario);
    notes.FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(QDateTime::currentDateTime());
    notes.Post();
}

}  // namespace zentra
