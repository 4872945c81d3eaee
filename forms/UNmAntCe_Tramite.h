#pragma once
// The "Trámite" tab of the advances' window: the procedure the law asks of the current advance
// (TdtmNmTramite): its purpose, regime and payer, the fund, the beneficiary, the property or
// programme and the supported value; the documents the purpose requires, received from a file and
// opened with the desktop's viewer; the moves of the procedure, each button disabled with its
// reason in the tooltip while the rules refuse it; and the advance's history.
//
// Keys (anywhere in the window while this tab is in sight; also shown in the buttons' tooltips): Ctrl+Mayús+D receive a
// document, Ctrl+Mayús+O open it, Ctrl+Mayús+V verify, Ctrl+Mayús+A approve, Ctrl+Mayús+E delivered, Ctrl+Mayús+R
// reject, Ctrl+Mayús+N annul, F9 the pending requests; the window's Ctrl+Mayús+C and Ctrl+Mayús+L preview the letter to
// the fund and the voucher. A key whose move the rules refuse says why and puts the focus on what to correct. The
// window's Ctrl+S / F10 save, and Esc cancels, what is being typed here too. The window's status line says how many
// requests are due today and how many are overdue.
//
// Created by the main form (after the data module), which owns it through its tab.
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class TdtmNmTramite;
class TfrmNmAntCe;

namespace zentra {
class SDataSource;
class TDBEdit;
class TDBRadioGroup;
class TZsCmbCodigo;
}  // namespace zentra

class TPnlTramite : public QWidget {
    Q_OBJECT
public:
    explicit TPnlTramite(TfrmNmAntCe* pForma);
    ~TPnlTramite() override;

    // Opens a file with the desktop's viewer; QDesktopServices unless a test replaces it.
    static std::function<bool(const QString& pStArchivo)> AbrirArchivo;

    // The controls, each a child named as its member.
    zentra::SDataSource* DtsNmAntde;
    QLabel* LblDestino;
    zentra::TZsCmbCodigo* CmbDestino;
    QLabel* LblNorma;
    QLabel* LblEstado;
    QLabel* LblPlazo;
    zentra::TDBRadioGroup* DBRRegCesa;
    zentra::TDBRadioGroup* DBRPagAnti;
    zentra::TDBEdit* DBENitFond;
    zentra::TDBEdit* DBENomFond;
    zentra::TDBEdit* DBENomBene;
    zentra::TDBEdit* DBEDocBene;
    zentra::TZsCmbCodigo* CmbParBene;
    QLabel* LblRefBien;
    zentra::TDBEdit* DBERefBien;
    zentra::TDBEdit* DBEValSopo;
    zentra::TDBEdit* DBEFecSoli;
    QLabel* LblSoportes;
    QTableWidget* TblSoportes;
    QPushButton* BtnRecibir;
    QPushButton* BtnAbrir;
    QPushButton* BtnVerificar;
    QPushButton* BtnAprobar;
    QPushButton* BtnEntregar;
    QPushButton* BtnRechazar;
    QPushButton* BtnAnular;
    // The preview of the letter to the fund and of the voucher (the window's CartaVista and
    // ComprobanteVista), from which they are printed.
    QPushButton* BtnCarta;
    QPushButton* BtnComprobante;
    QPushButton* BtnPendientes;
    QLabel* LblHistoria;
    QTreeWidget* TreHistoria;
    QLabel* LblSinTramite;
    // On the window's status line.
    QLabel* LblVencimientos;

    // Reads the procedure shown again: fields, documents, buttons and history.
    void Recargar();
    // The status line's count of the company's requests due today and overdue.
    void ContarVencimientos();
    // The buttons' state and tooltips against the rules as they stand.
    void ActualizarBotones();

    // The commands behind the buttons and keys (guarded: a refusal is shown, nothing goes on).
    void RecibirSoporte();
    void AbrirSoporte();
    void Mover(QChar pDestino);
    void VerPendientes();

private:
    void Construir();
    // The button's command on a key of the window, while this tab is in sight.
    void Atajo(QPushButton* pBoton, const QKeySequence& pTecla, const std::function<void()>& pAccion);
    void MostrarSoportes();
    void MostrarHistoria();
    void MostrarEstado();
    void CargarDestinos();
    void EnfocarCampo(const QString& pStCampo);
    bool Editable() const;
    QWidget* Control(const QString& pStCampo) const;
    TdtmNmTramite* Tramite() const;

    TfrmNmAntCe* FForma;
    QWidget* FPagina;  // the tab: a scroll area holding this panel
    // Where documents are written to be opened: private to this user, removed with the form.
    std::unique_ptr<QTemporaryDir> FArchivos;
    struct Boton {
        QPushButton* boton;
        QChar destino;
        QString accion;
        QString tecla;
    };
    QList<Boton> FMovimientos;
    QList<QAction*> FAtajos;
    QString FTeclaRecibir, FTeclaAbrir;
    QString FNoRecibir;  // why no document may be received now; empty when one may
};
