/*
 * Turns a list of pending requests into a summary line and a read-only table, and tells which
 * advance was chosen. The constructor counts, fills the table and selects its first row; the
 * caller then runs the dialog and asks Elegido(). Row n of the table stands for element n of
 * FPendientes, kept for that lookup, so sorting the table alone would return the wrong advance.
 * Elegido() also answers after a cancel, so the caller has to look at the dialog's result first.
 */
#include "DlgPendientes.h"
#include "CalendarioHabil.h"
#include "FormatSettings.h"
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace nmantce;

TDlgPendientes::TDlgPendientes(QWidget* pPadre, const QList<PendienteTramite>& pPendientes, QDate pHoy)
    : QDialog(pPadre), FPendientes(pPendientes)
{
    setObjectName(QStringLiteral("DlgPendientes"));
    setWindowTitle(QStringLiteral("Pendientes"));
    auto* capa = new QVBoxLayout(this);
    int hoy = 0, vencidas = 0;
    for (const PendienteTramite& p : pPendientes) {
        // The two counts are independent: vencida comes ready in the entry and is not worked out
        // from the date here.
        if (p.vence == pHoy) ++hoy;
        if (p.vencida) ++vencidas;
    }
    auto* resumen = new QLabel(
        QString::fromUtf16(u"Solicitudes sin aprobar ni rechazar: %1; vencen hoy: %2; vencidas: %3. El plazo es de "
                           u"%4 días hábiles desde la solicitud.")
            .arg(pPendientes.size())
            .arg(hoy)
            .arg(vencidas)
            .arg(DiasHabilesParaDecidir),
        this);
    resumen->setObjectName(QStringLiteral("LblResumen"));
    resumen->setWordWrap(true);
    // The seven columns, the seven headings and the seven entries of celdas below match by
    // position; a new column has to go into all three.
    TblPendientes = new QTableWidget(static_cast<int>(pPendientes.size()), 7, this);
    TblPendientes->setObjectName(QStringLiteral("TblPendientes"));
    TblPendientes->setHorizontalHeaderLabels(
        {QString::fromUtf16(u"N.º"), QStringLiteral("Empleado"), QStringLiteral("Destino"), QStringLiteral("Estado"),
         QStringLiteral("Solicitado"), QStringLiteral("Vence"), QString::fromUtf16(u"Días hábiles")});
    TblPendientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblPendientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblPendientes->setSelectionMode(QAbstractItemView::SingleSelection);
    TblPendientes->verticalHeader()->hide();
    const QString formato = zentra::FormatSettings().ShortDateFormat;
    for (int fila = 0; fila < pPendientes.size(); ++fila) {
        const PendienteTramite& p = pPendientes[fila];
        QString dias;
        // vencida is tested before the count. Overdue with diasHabiles at -3 reads "Vencida hace
        // 3"; not overdue, 0 reads "Vence hoy" and 4 reads "Faltan 4". Without a valid due date
        // this cell stays empty and the one before it says the term cannot be counted.
        if (p.vence.isValid())
            dias = p.vencida ? QString::fromUtf16(u"Vencida hace %1").arg(-p.diasHabiles)
                   : p.diasHabiles == 0 ? QStringLiteral("Vence hoy")
                                        : QString::fromUtf16(u"Faltan %1").arg(p.diasHabiles);
        const QStringList celdas{QString::number(p.anticipo),
                                 p.empleado,
                                 p.destino.isEmpty() ? QStringLiteral("(sin destino)") : p.destino,
                                 NombreEstado(p.estado),
                                 p.solicitud.toString(formato),
                                 p.vence.isValid() ? p.vence.toString(formato) : QStringLiteral("No se puede contar"),
                                 dias};
        for (int c = 0; c < celdas.size(); ++c) {
            auto* celda = new QTableWidgetItem(celdas[c]);
            if (c == 0 || c == 6) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (p.vencida) celda->setForeground(QColor(163, 32, 0));
            if (!p.problema.isEmpty()) celda->setToolTip(p.problema);
            // The table takes ownership of the cell and frees it.
            TblPendientes->setItem(fila, c, celda);
        }
    }
    TblPendientes->resizeColumnsToContents();
    TblPendientes->horizontalHeader()->setStretchLastSection(true);
    // Gives Elegido() an answer even if the user moves nothing. An empty list has no row to
    // select, and BtnIr is switched off for it below.
    if (!pPendientes.isEmpty()) TblPendientes->selectRow(0);
    auto* botones = new QDialogButtonBox(this);
    BtnIr = botones->addButton(QStringLiteral("&Ir al anticipo"), QDialogButtonBox::AcceptRole);
    BtnIr->setObjectName(QStringLiteral("BtnIr"));
    BtnIr->setEnabled(!pPendientes.isEmpty());
    BtnCerrar = botones->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    BtnIr->setDefault(true);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TblPendientes, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    capa->addWidget(resumen);
    capa->addWidget(TblPendientes, 1);
    capa->addWidget(botones);
    resize(760, 380);
    TblPendientes->setFocus();
}

int TDlgPendientes::Elegido() const
{
    const int fila = TblPendientes->currentRow();
    // currentRow() is -1 when no cell is current, which also ends in 0.
    return fila >= 0 && fila < FPendientes.size() ? FPendientes[fila].anticipo : 0;
}
