/*
 * Builds each year's Colombian holiday list from fixed dates and offsets from Easter, and counts
 * business-day terms against a set of dates. The two halves meet only through that set: FechasDe
 * turns a holiday list into it, and the term functions consult nothing else. The caller must
 * therefore supply the holidays of every year a term touches, since a term running from December
 * into January needs both years. Nothing is kept between calls, and bad years, dates or terms are
 * thrown as validation errors.
 */
#include "CalendarioHabil.h"
#include "Error.h"
#include <algorithm>

namespace nmantce {

namespace {

void ComprobarAno(int ano)
{
    if (ano < PrimerAnoDeFestivos || ano > UltimoAnoDeFestivos)
        throw zentra::Error(QStringLiteral("Los festivos de Colombia se calculan para los años %1 a %2; el año %3 "
                                           "queda por fuera.")
                                .arg(PrimerAnoDeFestivos)
                                .arg(UltimoAnoDeFestivos)
                                .arg(ano),
                            zentra::ErrorCode::Validation);
}

// cual is spliced into the Spanish message, so it has to read on from "La fecha".
void ComprobarFecha(QDate fecha, const QString& cual)
{
    if (!fecha.isValid())
        throw zentra::Error(QStringLiteral("La fecha %1 no es válida.").arg(cual), zentra::ErrorCode::Validation);
}

// Ley 51 de 1983: a holiday that is not on a Monday is kept on the following one.
QDate AlLunes(QDate fecha) { return fecha.addDays((8 - fecha.dayOfWeek()) % 7); }

}  // namespace

QDate DomingoDePascua(int ano)
{
    ComprobarAno(ano);
    const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // m is 1 only in the rare years when the date would fall a week too late; the next line then
    // takes off 7 days.
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    // n packs month and day: for 2025, h = 23, l = 6 and m = 0 give n = 143, so month 4 and day 19
    // + 1, 20 April.
    return QDate(ano, n / 31, n % 31 + 1);
}

QList<Festivo> FestivosDelAno(int ano)
{
    // Runs first because it also rejects a year out of range before any other date is built.
    const QDate pascua = DomingoDePascua(ano);
    auto dia = [ano](int mes, int d) { return QDate(ano, mes, d); };
    QList<Festivo> todos = {
        {dia(1, 1), QStringLiteral("Año Nuevo")},
        {AlLunes(dia(1, 6)), QStringLiteral("Día de los Reyes Magos")},
        {AlLunes(dia(3, 19)), QStringLiteral("Día de San José")},
        {pascua.addDays(-3), QStringLiteral("Jueves Santo")},
        {pascua.addDays(-2), QStringLiteral("Viernes Santo")},
        {dia(5, 1), QStringLiteral("Día del Trabajo")},
        {AlLunes(pascua.addDays(39)), QStringLiteral("Ascensión del Señor")},
        {AlLunes(pascua.addDays(60)), QStringLiteral("Corpus Christi")},
        {AlLunes(pascua.addDays(68)), QStringLiteral("Sagrado Corazón de Jesús")},
        {AlLunes(dia(6, 29)), QStringLiteral("San Pedro y San Pablo")},
        {dia(7, 20), QStringLiteral("Día de la Independencia")},
        {dia(8, 7), QStringLiteral("Batalla de Boyacá")},
        {AlLunes(dia(8, 15)), QStringLiteral("Asunción de la Virgen")},
        {AlLunes(dia(10, 12)), QStringLiteral("Día de la Raza")},
        {AlLunes(dia(11, 1)), QStringLiteral("Día de Todos los Santos")},
        {AlLunes(dia(11, 11)), QStringLiteral("Independencia de Cartagena")},
        {dia(12, 8), QStringLiteral("Inmaculada Concepción")},
        {dia(12, 25), QStringLiteral("Navidad")},
    };
    // Merging below compares only neighbours, so equal dates must be adjacent; stability keeps the
    // joined names in the order listed above.
    std::stable_sort(todos.begin(), todos.end(), [](const Festivo& x, const Festivo& y) { return x.fecha < y.fecha; });
    QList<Festivo> festivos;
    for (const Festivo& f : todos) {
        if (!festivos.isEmpty() && festivos.last().fecha == f.fecha)
            festivos.last().nombre += QStringLiteral("; ") + f.nombre;
        else festivos.append(f);
    }
    return festivos;
}

QList<Festivo> FestivosDeLosAnos(int anoDesde, int anoHasta)
{
    QList<Festivo> festivos;
    for (int ano = anoDesde; ano <= anoHasta; ++ano) festivos += FestivosDelAno(ano);
    return festivos;
}

QSet<QDate> FechasDe(const QList<Festivo>& festivos)
{
    QSet<QDate> fechas;
    for (const Festivo& f : festivos) fechas.insert(f.fecha);
    return fechas;
}

bool EsDiaHabil(QDate fecha, const QSet<QDate>& festivos)
{
    // The validity test is needed because an invalid date has dayOfWeek 0, which would pass as a
    // weekday.
    return fecha.isValid() && fecha.dayOfWeek() <= 5 && !festivos.contains(fecha);
}

QDate VenceEn(QDate fechaSolicitud, int dias, const QSet<QDate>& festivos)
{
    ComprobarFecha(fechaSolicitud, QStringLiteral("de la solicitud"));
    if (dias < 0)
        throw zentra::Error(QStringLiteral("El plazo de %1 días hábiles no es válido.").arg(dias),
                            zentra::ErrorCode::Validation);
    QDate fecha = fechaSolicitud;
    // Advances before testing, so the request's day is never counted. From Friday 27 June 2025
    // with 5 days and 30 June a holiday, counting starts on Tuesday 1 July and ends on Monday 7
    // July.
    for (int contados = 0; contados < dias;) {
        fecha = fecha.addDays(1);
        if (EsDiaHabil(fecha, festivos)) ++contados;
    }
    return fecha;
}

int DiasHabilesEntre(QDate desde, QDate hasta, const QSet<QDate>& festivos)
{
    ComprobarFecha(desde, QStringLiteral("inicial"));
    ComprobarFecha(hasta, QStringLiteral("final"));
    // Recurses once at most, as the swapped dates are in order.
    if (hasta < desde) return -DiasHabilesEntre(hasta, desde, festivos);
    int dias = 0;
    for (QDate fecha = desde.addDays(1); fecha <= hasta; fecha = fecha.addDays(1))
        if (EsDiaHabil(fecha, festivos)) ++dias;
    return dias;
}

bool EstaVencida(QDate fechaSolicitud, int dias, QDate dia, const QSet<QDate>& festivos)
{
    const QDate vence = VenceEn(fechaSolicitud, dias, festivos);
    // An invalid date sorts before valid ones, so unchecked it would pass as not overdue.
    ComprobarFecha(dia, QStringLiteral("a revisar"));
    return dia > vence;
}

}  // namespace nmantce
