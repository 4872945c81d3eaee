#pragma once
// Colombian business days (días hábiles): Monday to Friday less the public holidays, and the term
// within which a request must be decided.
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

namespace nmantce {

// A request is approved or refused within this many business days.
inline constexpr int DiasHabilesParaDecidir = 5;

struct Festivo {
    QDate fecha;
    QString nombre;
    bool operator==(const Festivo&) const = default;
};

// The years whose holidays are computed: Ley 51 de 1983 moves them from 1984 on.
inline constexpr int PrimerAnoDeFestivos = 1984;
inline constexpr int UltimoAnoDeFestivos = 9999;

// Easter Sunday of a Gregorian year (the anonymous Gregorian computus).
// Errors: zentra::Error for a year outside PrimerAnoDeFestivos…UltimoAnoDeFestivos.
QDate DomingoDePascua(int ano);

// The public holidays of a year, by date, with their Spanish names: the fixed ones, the ones
// Ley 51 de 1983 moves to the following Monday, and those that follow from Easter. Two holidays on
// one day (San Pedro y San Pablo and Sagrado Corazón in 2025) are one entry whose name holds both,
// so a table keyed by date can take the list as it is.
// Errors: zentra::Error for a year outside PrimerAnoDeFestivos…UltimoAnoDeFestivos.
QList<Festivo> FestivosDelAno(int ano);
// The same for every year from anoDesde to anoHasta, both included (none when anoHasta < anoDesde).
// Errors: as FestivosDelAno, for the first year out of range.
QList<Festivo> FestivosDeLosAnos(int anoDesde, int anoHasta);
// The dates of a list of holidays, as the term functions take them.
QSet<QDate> FechasDe(const QList<Festivo>& festivos);

// The functions below take the holidays as a set of dates (what the caller's table holds): a day in
// the set is not a business day, whatever its weekday. Saturdays and Sundays never are.
bool EsDiaHabil(QDate fecha, const QSet<QDate>& festivos);

// The date of the dias-th business day after fechaSolicitud (the request's own day never counts,
// whatever day it is); with dias 0, fechaSolicitud itself.
// Errors: zentra::Error for an invalid date or a negative number of days.
QDate VenceEn(QDate fechaSolicitud, int dias, const QSet<QDate>& festivos);

// The business days after desde up to hasta, hasta included: DiasHabilesEntre(d, VenceEn(d, n)) == n.
// Negative when hasta comes before desde (DiasHabilesEntre(a, b) == -DiasHabilesEntre(b, a)), so
// DiasHabilesEntre(hoy, vencimiento) is what is left of a term, below zero once it has passed.
// Errors: zentra::Error for an invalid date.
int DiasHabilesEntre(QDate desde, QDate hasta, const QSet<QDate>& festivos);

// Whether a request made on fechaSolicitud with a term of dias business days is overdue on dia:
// the due day itself is still within the term.
// Errors: as VenceEn, and for an invalid dia.
bool EstaVencida(QDate fechaSolicitud, int dias, QDate dia, const QSet<QDate>& festivos);

}  // namespace nmantce
