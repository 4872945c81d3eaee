#pragma once
// Receives a document of an advance's procedure: which requirement it meets, its own date (the
// day it was made out, typed as dd/mm/aaaa), and the file, chosen in a file dialog that opens in
// the user's documents folder. Recibir does the work; a refusal is shown and the dialog stays,
// with the focus on what to correct.
#include "DNmAntce_Tramite.h"
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zentra {
class TZsCmbCodigo;
}

class TDlgSoporte : public QDialog {
    Q_OBJECT
public:
    // pElegido: the code of the requirement offered first.
    TDlgSoporte(QWidget* pPadre, const QList<nmantce::RequisitoAnticipo>& pRequisitos, const QString& pElegido);

    QLabel* LblRequisito;
    zentra::TZsCmbCodigo* CmbRequisito;
    QLabel* LblFecha;
    QLineEdit* EdtFecha;
    QLabel* LblArchivo;
    QLineEdit* EdtArchivo;
    QPushButton* BtnExaminar;
    QPushButton* BtnRecibir;
    QPushButton* BtnCancelar;

    QString Requisito() const;
    // Invalid when what is typed is no date.
    QDate Fecha() const;
    QString Archivo() const;

    // Receives the document; throws zentra::Error with the refusal. Set by whoever opens the dialog.
    std::function<void(const QString& pStRequisito, QDate pFecha, const QString& pStArchivo)> Recibir;
    // The file dialog, in the user's documents folder.
    void Examinar();

private:
    void Aceptar();
};
