#pragma once
// The summary of the advances the window lists ("Resumen de anticipos"): totals per purpose and
// per employee, the grand totals of the amounts and of the concept lines, how many advances stand
// in each state of the procedure, and the amounts advanced in each month of the year of the latest
// advance listed. It reads the list as QryNmAntce holds it (its order and filter; the company's
// rows only) without moving it, and asks the server for the purposes, states, names and lines.
#include <QList>
#include <QString>

class TdtmNmAntce;

namespace nmantce {

struct TotalResumen {
    QString nombre;
    int anticipos = 0;
    double valor = 0;
};

struct ResumenAnticipos {
    QList<TotalResumen> porDestino;   // in the order the purposes first appear in the list
    QList<TotalResumen> porEmpleado;  // likewise, by employee
    QList<TotalResumen> porEstado;    // the states of the procedure, in the procedure's order
    int anticipos = 0;
    double totalAnticipos = 0;  // sum of VAL_ANTI
    double totalLineas = 0;     // sum of VAL_CONC of their concept lines
    int ano = 0;                // the year of the chart; 0 without advances
    double porMes[12] = {};     // VAL_ANTI by the month of FEC_LIQU, in that year
};

// Throws zentra::Error (the server's refusal). An empty or closed list gives an empty summary.
ResumenAnticipos LeerResumen(TdtmNmAntce& pDtm);

}  // namespace nmantce
