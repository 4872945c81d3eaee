#pragma once
// TCaptura: the list-of-values dialog that the lookup buttons open. The list is read through
// CdsTmp from the provider "DtsPTemporal", which runs the statement the button carries; the user
// narrows it (query by example, incremental search in one column, search by value) and accepts a
// row, whose chosen columns are collected and written into the button's destination dataset.
// Every component is a child object named as in the form's design, so it is found by findChild.
//
// One instance (Captura) lives from the module's load to its unload; while it exists it is the
// list-of-values dialog of every lookup button without a click handler of its own
// (TZPField::SetLookupDialog).
//
// Errors: configuration faults of a lookup button are shown in message boxes and end the
// transfer; a field rule that refuses a written value, a name the destination dataset lacks and
// a failure of the server go out of the handler as zentra::Error (the GUI's entry points guard
// them, so the message is shown).
#include "TZPField.h"
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QFrame;
class TIndiceBusqueda;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zentra {
class SClientDataSet;
class SDCOMConnection;
class SDataSource;
class SField;
class TZentraDBgrid;
class TZNavegador;
class TZSDBQbe;
class TZsCmbCodigo;
}  // namespace zentra

class TCaptura : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog, then creates FVariables, FValores and FDestino, in this order.
    explicit TCaptura(QWidget* AOwner = nullptr);
    // Frees FVariables, FValores and FDestino, in this order, before the dialog goes.
    ~TCaptura() override;

    // Opens the dialog for one lookup button, with the button's statement lines as they are now
    // (its AssignSQL has run): tag 0 shows the full list at once, any other tag starts with the
    // query-by-example prompt. The accepted row's values replace the button's Valores; a cancel
    // leaves them untouched. True when a row was accepted.
    bool AbrirCaptura(zentra::TZPField* pPField);
    // Prepares the dialog (lists, caption, statement, query by example, date format), opens the
    // list with its columns and no rows, and shows the dialog modally. pSlValores receives the
    // collected values when there are any; pSlTitulos is read while the dialog is open and must
    // outlive the call; pDataSet may be null (values are collected, nothing is written). True when
    // a row was accepted (OK, or a double click on a row).
    bool EjecutarCaptura(zentra::SDCOMConnection* pRemoteServer, zentra::SClientDataSet* pDataSet,
                         const QStringList& pSlSQL, const QStringList& pSlVariables,
                         const QStringList& pSlDestino, QStringList& pSlValores, QStringList& pSlTitulos,
                         const QString& pStTitulo);

    // --- handlers
    // The accepted row's transfer: each line of FVariables collected into FValores and, while the
    // destination is inserting or editing, written into the FDestino field of the same line
    // (its Tag raised by 1000 around the write) and the button's looked-up text set.
    void BitBtnAceptarClick(QObject* Sender);
    // Accept enabled exactly when the list holds a row.
    void Datos1DataChange(QObject* Sender, zentra::SField* Field);
    // The titles become the columns' labels, or the title-count message.
    void CdsTmpAfterOpen(zentra::SClientDataSet* DataSet);
    void FormShow(QObject* Sender);
    void CmbCamposClick(QObject* Sender);
    void edtBusquedaKeyPress(QObject* Sender);
    // Locates the first row, in the list's order, whose chosen column starts with the text (texts
    // without regard to case or accents: "perez" finds "PÉREZ"); a text that does not convert to
    // the column's type gives way silently to the text before it.
    void edtBusquedaChange(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    // On a list with rows: the transfer, then the dialog closes (as a cancel) and counts as accepted.
    void DBGrid1DblClick(QObject* Sender);

    QLabel* Label3;
    zentra::TZsCmbCodigo* CmbCampos;
    QLabel* Label4;
    QLineEdit* edtBusqueda;
    QLabel* Label5;
    QLineEdit* edtValor;
    QToolButton* SpeedButton1;
    zentra::TZentraDBgrid* DBGrid1;
    zentra::TZNavegador* ZNavegador1;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtn2;
    zentra::TZSDBQbe* ZSDBQbe1;
    QPushButton* BitBtn3;
    QFrame* sistemas;
    QLabel* ImgZentra;
    QLabel* LblZentra;
    QLabel* LblVersion;
    QLabel* LblNmVersion;
    // Over the grid while the list holds no row: why (nothing asked yet, nothing found).
    QLabel* LblSinFilas;
    zentra::SDataSource* Datos1;
    zentra::SClientDataSet* CdsTmp;

    // The lists, for the transfer of the accepted row and for tests; owned by the dialog.
    QStringList* Variables() const { return FVariables; }
    QStringList* Valores() const { return FValores; }
    QStringList* Destino() const { return FDestino; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The search text as a value of the column's type (that of its value in the current row, or
    // the field's when the value is null); false when it does not convert.
    static bool ConvertirBusqueda(const QString& pStTexto, const zentra::SField* pField, QVariant* pValor);
    void CentrarEnPantalla();
    // The incremental search's index of the chosen column, built once the event loop is free
    // (after an opening of the list, a change of column), so no key waits for it.
    void PrepararIndice();
    void MostrarSinFilas();

    bool FBoAbrir = true;
    QStringList* FValores = nullptr;
    QStringList* FVariables = nullptr;
    QStringList* FDestino = nullptr;
    QPointer<zentra::SClientDataSet> FDataSet;
    // The chosen column's values sorted once per opening of the list: a key is a binary search.
    TIndiceBusqueda* FIndice = nullptr;
    // The previous search text is being put back: its own search must not put back again.
    bool FRestaurando = false;
    // The list opened empty on purpose (its columns only) is no query of the clerk's.
    bool FAbriendoVacia = false;
    // A query by example or the full list has been asked for since the dialog opened.
    bool FConsultada = false;
};

extern TCaptura* Captura;

// State of the dialog's unit, shared with the transfer of the accepted row.
// The button the dialog was last opened for; it belongs to the main form, which goes first at
// unload, hence guarded.
extern QPointer<zentra::TZPField> gPFieldActivo;
extern QStringList* gSlTitulos;          // that button's column titles while the dialog is open; not owned
extern bool gBoDobleClick;               // the dialog was closed by a double click on a row
extern QString gStBusqueda;              // the incremental search text before the latest change
