#pragma once
// TfrmNmAntCe: the maintenance window of the advances on severance of the current company.
// The master form brings the list, navigation, query by example, notes, report commands and the
// company selector; this form places the detail of one advance on the master's detail panel, the
// grid of its concept lines and the settlement button. Every control is a child named as its
// member, so hosts and tests find it with findChild.
//
// Created after the data module (dtmNmAntce), whose datasets take this form's DCOMCnction as
// their remote server when the form is constructed (the form keeps that data module as its own);
// FormCreate (run by Initialize, after the constructor) binds the data sources and runs the
// master's FormCreate.
#include "INmAntceForm.h"
#include "TfrmFormaMaestro.h"
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TdtmNmAntce;
class TPnlTramite;

namespace zentra {
class ReportDocument;
class TDBEdit;
class TDBNavigator;
class TDBRadioGroup;
class TZInfoAyuda;
class TZNotas;
class TZPField;
class TZentraDBgrid;
class TZsFecha;
}  // namespace zentra

class TfrmNmAntCe : public zentra::TfrmFormaMaestro, public INmAntceForm {
    Q_OBJECT
public:
    explicit TfrmNmAntCe(QWidget* parent = nullptr);
    ~TfrmNmAntCe() override;

    void FormCreate(QObject* Sender) override;
    // The data module's SENA mode of the new company (before the master's reopens the list, so the
    // balances shown follow it), then the master's, then the help keys of the employee label. A
    // failure of the help-key call leaves the label's keys as they were and goes on as an error;
    // the SENA mode is the new company's all the same.
    void cmbEmpresaChange(QObject* Sender) override;
    // Header fields unlocked while inserting, and the settlement button disabled then.
    void dtsFrmStateChange(QObject* Sender);
    void ActivarCabeza(bool pBoActivar);

    // The lookup buttons' statements with the company current at the moment of the call.
    void ZPFBiEmpleAssignSQL(QObject* Sender);
    void ZPFNmtprotAssignSQL(QObject* Sender);
    // The employee lookup: the statement of the moment, then the list-of-values dialog (Captura);
    // the accepted employee and contract go into the advance being inserted.
    void ZPFBiEmpleClick(QObject* Sender);

    // "&Liquidar Novedades" (UNmAntCe_Liquidacion.cpp). While the advance is being entered or
    // changed it saves it, which settles it; otherwise it settles the stored advance as this window
    // shows it, in a transaction of its own (a processed advance, or one another user changed or
    // deleted since it was read, is refused; a concept line being typed is saved first), and says
    // on the status line what changed. Throws zentra::Error on a refusal; called directly, also
    // while the button is disabled.
    void FDestinoClick(QObject* Sender);

    // INmAntceForm
    QString CodiUsua() override;
    // Enabled: the total in the window's background (QPalette::Window: it is never typed into),
    // the value in the background of edits (QPalette::Base); disabled: both in the colour of an
    // inactive window's frame (QPalette::Inactive, QPalette::Window).
    void ActivarValores(bool pBoActivar) override;
    // The detail page, with the focus in the employee's identification (when it is open).
    void EnfocarEmpleado() override;

    // The module's program name (gStNombProg), set when the form is created.
    QString getNomProg() const override;

    // The advance report: previewed for the master form's preview commands, printed for the others.
    // Refused while an advance or a concept line is being inserted or edited (the report walks the
    // list, which would post or lose the edit); afterwards the list stands again on the advance that
    // was current.
    void BitBtnReporte(QObject* Sender);
    // The printer set-up dialog of the data module's report.
    void PrepararPgina1Click(QObject* Sender);
    // The summary of the listed advances ("Resumen de anticipos", UNmAntCe_Documentos.cpp): shown in
    // the preview (which prints and exports it) for ResumenVista, printed for ResumenImprimir.
    // Refused while an advance or a concept line is being inserted or edited, as the report is.
    void ResumenClick(QObject* Sender);
    QAction* ResumenVista = nullptr;
    QAction* ResumenImprimir = nullptr;
    // The letter to the fund ("Carta al fondo de cesantías") and the voucher ("Comprobante de
    // liquidación parcial de cesantías") of the advance in sight (UNmAntCe_Documentos.cpp): shown in
    // the preview (which prints and exports them) for CartaVista and ComprobanteVista, printed for
    // CartaImprimir and ComprobanteImprimir. Refused while an advance, a concept line or a procedure
    // is being edited, and with the data module's message when the advance's state or payer does
    // not allow the document. Nothing is recorded while a dialog waits: once the print or file
    // dialog is answered, one transaction draws the number (a reprint keeps it), moves the
    // procedure from "A" to "E", prints or exports, and commits; a cancel or a failure records
    // nothing. Afterwards the Trámite tab shows the new state.
    void DocumentoClick(QObject* Sender);
    QAction* CartaVista = nullptr;
    QAction* CartaImprimir = nullptr;
    QAction* ComprobanteVista = nullptr;
    QAction* ComprobanteImprimir = nullptr;
    // A concept line being typed, then the advance: both are asked about before a close or a
    // change of company.
    QList<zentra::SClientDataSet*> DataSetsEditados() const override;
    // F3: the employee lookup, while the header is open.
    void AbrirBusqueda() override;
    // "Anticipo N.º 18 grabado."
    QString TextoGrabado() const override;
    // The balance shown beside "Saldo" as its parts (the data module's DesgloseDelSaldo): consolidated
    // severance of the year before, plus the accrued severance of the latest settlement (outside SENA
    // mode), less the advances of the year.
    QString DesgloseSaldo() const;

    const QString& Titulo() const { return FTitulo; }
    // Stores the title and shows it in an information message.
    void SetTitulo(const QString& Value);

    zentra::TDBRadioGroup* DBRTipAnti;
    zentra::TDBEdit* DBEValAnti;
    zentra::TZPField* ZPFNmtprot;
    zentra::TDBRadioGroup* DBRProCesa;
    zentra::TDBEdit* DBEObsErva;
    zentra::TZentraDBgrid* DBGrid1;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    zentra::TDBRadioGroup* DBREstAnti;
    QPushButton* FDestino;
    zentra::SDataSource* DtsNmDAntc;
    zentra::TDBEdit* DBEdtCES_CONS;
    zentra::TDBEdit* DBEdtCOD_PROT;
    QLabel* Label4;
    zentra::TDBEdit* DBEdtTOT_ANTI;
    zentra::TDBNavigator* DBNavigator1;
    zentra::TDBEdit* DBEdtDtfNmbProto;
    zentra::TZPField* ZPFBiEmple;
    QLabel* LblCOD_EMPL;
    QLabel* Label2;
    zentra::TZsFecha* ZsFecha1;
    QLabel* Label8;
    zentra::TZNotas* ZNotas1;
    zentra::TDBEdit* DbEdtCOD_EMPL;
    zentra::TDBEdit* DBENroCont;
    zentra::TDBEdit* DBEdtFEC_LIQU;
    zentra::TDBEdit* DBEdit5;
    QLabel* Lbl1;
    zentra::TDBEdit* DBEdit1;
    zentra::TZInfoAyuda* ZInfoAyuda1;
    zentra::TDBRadioGroup* DBRadioGroup1;
    zentra::SClientDataSet* qryError;
    zentra::SClientDataSet* QryGnUempr;
    QLabel* LblDesgloseSaldo;
    // The third tab, "Trámite": the procedure the law asks of the current advance.
    TPnlTramite* PnlTramite = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize TamanoMinimoDetalle() const override;

private:
    // The data module this form bound to when it was created (null when there was none).
    QPointer<TdtmNmAntce> FDtm;
    void EnfocarCabezaNueva();
    bool m_insertando = false;
    QString m_textoBorrado;  // the status line's text once the advance asked about is gone
    // Whether the user may delete the current advance, asked naming it; a processed one is refused.
    bool ConfirmarBorrado();
    void MostrarDesgloseSaldo();
    // The concept-line grid takes the room the window gives the detail panel.
    void AjustarRejillaLineas();
    // The report objects under the data module (frxReporte, PrinterSetupDialog1 and the report's
    // three datasets), once.
    void CrearReporte();
    // The documents' commands in the File menu, once.
    void CrearDocumentos();
    // The advance's document output by pSalida inside the transaction that records it (see
    // DocumentoClick); the pages output, or null when pSalida was cancelled. pDeshacer takes back
    // a completed output when the commit fails.
    std::shared_ptr<const zentra::ReportDocument>
    RegistrarDocumento(bool pBoCarta, int pInAnticipo,
                       const std::function<bool(const zentra::ReportDocument&)>& pSalida,
                       const std::function<void()>& pDeshacer);
    void ColocarControles();
    void ColumnasLista();
    QString FTitulo;
};

extern TfrmNmAntCe* frmNmAntCe;
