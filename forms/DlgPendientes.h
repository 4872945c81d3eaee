#pragma once
// The company's requests not yet approved or refused, the earliest due first, with their terms in
// business days; the overdue ones marked. Enter (or a double click) goes to the chosen advance.
#include "DNmAntce_Tramite.h"
#include <QDialog>

class QPushButton;
class QTableWidget;

class TDlgPendientes : public QDialog {
    Q_OBJECT
public:
    TDlgPendientes(QWidget* pPadre, const QList<nmantce::PendienteTramite>& pPendientes, QDate pHoy);

    QTableWidget* TblPendientes;
    QPushButton* BtnIr;
    QPushButton* BtnCerrar;

    // The number of the advance chosen; 0 when none.
    int Elegido() const;

private:
    QList<nmantce::PendienteTramite> FPendientes;
};
