/*
 * Asks one question in a modal window and hands back the trimmed answer. Pedir builds the dialog,
 * runs it and reads Motivo() while the dialog still exists. The constructor ties the accept button
 * to that same Motivo(), so the button and the result agree on what counts as empty.
 */
#include "DlgMotivo.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgMotivo::TDlgMotivo(QWidget* pPadre, const QString& pStTitulo, const QString& pStPregunta) : QDialog(pPadre)
{
    setObjectName(QStringLiteral("DlgMotivo"));
    setWindowTitle(pStTitulo);
    auto* capa = new QVBoxLayout(this);
    LblMotivo = new QLabel(pStPregunta, this);
    LblMotivo->setObjectName(QStringLiteral("LblMotivo"));
    LblMotivo->setWordWrap(true);
    EdtMotivo = new QLineEdit(this);
    EdtMotivo->setObjectName(QStringLiteral("EdtMotivo"));
    EdtMotivo->setMaxLength(400);
    EdtMotivo->setMinimumWidth(460);
    LblMotivo->setBuddy(EdtMotivo);
    auto* botones = new QDialogButtonBox(this);
    BtnAceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnCancelar = botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnAceptar->setDefault(true);
    // Without a reason there is nothing to accept.
    BtnAceptar->setEnabled(false);
    // textChanged also fires for text set from code. Three blanks trim to nothing, so the button
    // stays off; "  x" turns it on.
    connect(EdtMotivo, &QLineEdit::textChanged, this, [this] { BtnAceptar->setEnabled(!Motivo().isEmpty()); });
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    capa->addWidget(LblMotivo);
    capa->addWidget(EdtMotivo);
    capa->addWidget(botones);
}

QString TDlgMotivo::Motivo() const { return EdtMotivo->text().trimmed(); }

std::optional<QString> TDlgMotivo::Pedir(QWidget* pPadre, const QString& pStTitulo, const QString& pStPregunta)
{
    TDlgMotivo dialogo(pPadre, pStTitulo, pStPregunta);
    // Cancelling and closing the window both end without Accepted. The second test guarantees that
    // a returned reason is never empty.
    if (dialogo.exec() != QDialog::Accepted || dialogo.Motivo().isEmpty()) return std::nullopt;
    return dialogo.Motivo();
}
