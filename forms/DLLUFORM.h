#pragma once
// TCaptura: the list-of-values dialog that the lookup buttons open. The list is read through
// CdsTmp from the provider "DtsPTemporal", which runs the statement the button carries.
// Every component is a child object named as in the form's design, so it is found by findChild.
#include "TZPField.h"
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zentra {
class SClientDataSet;
class SDataSource;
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
    zentra::SDataSource* Datos1;
    zentra::SClientDataSet* CdsTmp;

    // The lists, for the transfer of the accepted row and for tests; owned by the dialog.
    QStringList* Variables() const { return FVariables; }
    QStringList* Valores() const { return FValores; }
    QStringList* Destino() const { return FDestino; }

private:
    bool FBoAbrir = true;
    QStringList* FValores = nullptr;
    QStringList* FVariables = nullptr;
    QStringList* FDestino = nullptr;
    zentra::SClientDataSet* FDataSet = nullptr;
};

extern TCaptura* Captura;

// State of the dialog's unit, shared with the transfer of the accepted row.
// The button the dialog was last opened for; it belongs to the main form, which goes first at
// unload, hence guarded.
extern QPointer<zentra::TZPField> gPFieldActivo;
extern QStringList* gSlTitulos;          // that button's column titles; not owned
extern bool gBoDobleClick;               // the dialog was closed by a double click on a row
extern QString gStBusqueda;              // the incremental search text before the latest change
