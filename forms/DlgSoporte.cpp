/*
 * Collects a requirement, a date and a file path, checks them and passes them to the Recibir
 * callback. The constructor builds the controls; Requisito(), Fecha() and Archivo() read them
 * afresh at each call, so nothing typed is stored apart. Aceptar() runs the checks in the order of
 * the fields, then Recibir, and closes the dialog only if none of them throws zentra::Error.
 * Recibir has to be set before the dialog runs, or accepting just closes it with the values left
 * to be read.
 */
#include "DlgSoporte.h"
#include "DocumentsFolder.h"
#include "Error.h"
#include "MessageService.h"
#include "TZsCmbCodigo.h"
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zentra;

TDlgSoporte::TDlgSoporte(QWidget* pPadre, const QList<nmantce::RequisitoAnticipo>& pRequisitos, const QString& pElegido)
    : QDialog(pPadre)
{
    setObjectName(QStringLiteral("DlgSoporte"));
    setWindowTitle(QStringLiteral("Recibir un soporte"));
    auto* capa = new QGridLayout(this);
    LblRequisito = new QLabel(QStringLiteral("&Documento:"), this);
    CmbRequisito = new TZsCmbCodigo(this, QStringLiteral("CmbRequisito"));
    for (const nmantce::RequisitoAnticipo& q : pRequisitos) {
        QString nombre = q.nombre;
        if (!nombre.isEmpty()) nombre[0] = nombre[0].toUpper();
        if (q.vigenciaDias > 0) nombre += QString::fromUtf16(u" (hasta %1 días de expedido)").arg(q.vigenciaDias);
        // Codes and shown names are two lists paired by position, so both grow in the same pass. A
        // requirement "cédula" with vigenciaDias 30 is shown as "Cédula (hasta 30 días de
        // expedido)"; with 0 the limit is left out.
        CmbRequisito->Codigos().Add(q.codigo);
        CmbRequisito->Items().Add(nombre);
    }
    CmbRequisito->SetCodigo(pElegido);
    // When pElegido matches no requirement the first one is offered. An empty list leaves nothing
    // selected, and Aceptar() then refuses.
    if (CmbRequisito->currentIndex() < 0 && CmbRequisito->count() > 0) CmbRequisito->setCurrentIndex(0);
    LblFecha = new QLabel(QStringLiteral("&Fecha del documento:"), this);
    EdtFecha = new QLineEdit(this);
    EdtFecha->setObjectName(QStringLiteral("EdtFecha"));
    EdtFecha->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    EdtFecha->setToolTip(QString::fromUtf16(u"La fecha en que se expidió el documento, como dd/mm/aaaa"));
    EdtFecha->setMaxLength(10);
    LblArchivo = new QLabel(QStringLiteral("A&rchivo:"), this);
    EdtArchivo = new QLineEdit(this);
    EdtArchivo->setObjectName(QStringLiteral("EdtArchivo"));
    EdtArchivo->setMinimumWidth(380);
    EdtArchivo->setToolTip(QStringLiteral("Un PDF o una imagen (PNG, JPEG o TIFF) de hasta 10 MB"));
    BtnExaminar = new QPushButton(QString::fromUtf16(u"&Examinar…"), this);
    BtnExaminar->setObjectName(QStringLiteral("BtnExaminar"));
    // A push button in a dialog is auto-default, so with the focus on it Enter would open the file
    // dialog. Switched off, Enter stays with BtnRecibir.
    BtnExaminar->setAutoDefault(false);
    LblRequisito->setBuddy(CmbRequisito);
    LblFecha->setBuddy(EdtFecha);
    LblArchivo->setBuddy(EdtArchivo);
    auto* botones = new QDialogButtonBox(this);
    BtnRecibir = botones->addButton(QStringLiteral("Re&cibir"), QDialogButtonBox::AcceptRole);
    BtnRecibir->setObjectName(QStringLiteral("BtnRecibir"));
    BtnCancelar = botones->addButton(QStringLiteral("Ca&ncelar"), QDialogButtonBox::RejectRole);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnRecibir->setDefault(true);
    capa->addWidget(LblRequisito, 0, 0);
    capa->addWidget(CmbRequisito, 0, 1, 1, 2);
    capa->addWidget(LblFecha, 1, 0);
    capa->addWidget(EdtFecha, 1, 1);
    capa->addWidget(LblArchivo, 2, 0);
    capa->addWidget(EdtArchivo, 2, 1);
    capa->addWidget(BtnExaminar, 2, 2);
    capa->addWidget(botones, 3, 0, 1, 3);
    connect(BtnExaminar, &QPushButton::clicked, this, &TDlgSoporte::Examinar);
    // Goes to Aceptar() and not straight to QDialog::accept, which would close the dialog before
    // anything was checked.
    connect(botones, &QDialogButtonBox::accepted, this, &TDlgSoporte::Aceptar);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    EdtFecha->setFocus();
}

QString TDlgSoporte::Requisito() const { return CmbRequisito->Codigo(); }

QDate TDlgSoporte::Fecha() const
{
    const QString texto = EdtFecha->text().trimmed();
    // The strict form is tried first, then the one without leading zeros: "5/3/2024" fails the
    // first and gives 5 March 2024 with the second. "31/02/2024" fails both, and the result is an
    // invalid date.
    for (const char* formato : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate fecha = QDate::fromString(texto, QString::fromLatin1(formato));
        if (fecha.isValid()) return fecha;
    }
    return QDate();
}

QString TDlgSoporte::Archivo() const { return EdtArchivo->text().trimmed(); }

void TDlgSoporte::Examinar()
{
    QFileDialog dialogo(this, QStringLiteral("Elegir el documento escaneado"),
                        DocumentsFolder(),
                        QStringLiteral("Documentos (*.pdf *.png *.jpg *.jpeg *.tif *.tiff);;Todos los archivos (*)"));
    dialogo.setObjectName(QStringLiteral("DlgArchivo"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancelling the file dialog leaves the path already typed as it was.
    if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
        EdtArchivo->setText(QDir::toNativeSeparators(dialogo.selectedFiles().first()));
    EdtArchivo->setFocus();
}

void TDlgSoporte::Aceptar()
{
    // Stays null while the refusal comes from Recibir, whose message is then examined below to
    // find the field.
    QWidget* corregir = nullptr;
    try {
        if (Requisito().isEmpty()) {
            corregir = CmbRequisito;
            throw Error(QStringLiteral("Elija el documento que se recibe."));
        }
        if (!Fecha().isValid()) {
            corregir = EdtFecha;
            throw Error(QString::fromUtf16(u"Escriba la fecha en que se expidió el documento, como dd/mm/aaaa."));
        }
        if (Archivo().isEmpty()) {
            corregir = EdtArchivo;
            throw Error(QString::fromUtf16(u"Elija el archivo del documento con «Examinar…» o escriba su ruta."));
        }
        // Runs before accept(), so a refusal thrown here skips the closing and what was typed
        // stays in the fields. An exception that is not a zentra::Error is not caught here and
        // goes on to the caller.
        if (Recibir) Recibir(Requisito(), Fecha(), Archivo());
        accept();
    } catch (const Error& e) {
        ShowMessage(e.Message(), MessageKind::Error);
        if (!corregir) {
            // What the refusal is about: the document's date, or its file.
            const QString m = e.Message();
            // The field is found from the words of the message, with case respected, so rewording
            // a refusal can move the focus. The date is tested first: a message with both "fecha"
            // and "archivo" goes to EdtFecha. One with none of these words goes to the
            // requirement.
            corregir = m.contains(QStringLiteral("días de expedido")) || m.contains(QStringLiteral("fecha"))
                ? static_cast<QWidget*>(EdtFecha)
                : m.contains(QStringLiteral("archivo")) ? static_cast<QWidget*>(EdtArchivo)
                                                        : static_cast<QWidget*>(CmbRequisito);
        }
        corregir->setFocus();
        // The combo box is no QLineEdit, so the cast gives null and it only gets the focus.
        if (auto* edicion = qobject_cast<QLineEdit*>(corregir)) edicion->selectAll();
    }
}
