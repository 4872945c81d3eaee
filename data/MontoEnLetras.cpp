/*
 * Turns an amount into Spanish words by working in whole centavos. MontoEnLetras refuses what
 * cannot be written, rounds through zentra::RoundToCents and splits the result into pesos and
 * centavos. The pesos go to Entero, which cuts them at 10^12 and 10^6 and hands the groups to
 * Miles and Centenas; the centavos go straight to Centenas. These helpers return an empty text for
 * zero, so their callers deal with zero first.
 */
#include "MontoEnLetras.h"
#include "Cents.h"
#include "Error.h"
#include <QStringList>
#include <cmath>

namespace nmantce {

namespace {

// Shortened forms only: every number here stands before a noun.
constexpr QStringView kUnidades[] = {
    u"cero",       u"un",          u"dos",        u"tres",        u"cuatro",    u"cinco",
    u"seis",       u"siete",       u"ocho",       u"nueve",       u"diez",      u"once",
    u"doce",       u"trece",       u"catorce",    u"quince",      u"dieciséis", u"diecisiete",
    u"dieciocho",  u"diecinueve",  u"veinte",     u"veintiún",    u"veintidós", u"veintitrés",
    u"veinticuatro", u"veinticinco", u"veintiséis", u"veintisiete", u"veintiocho", u"veintinueve"};
// The first three entries are fillers that keep the index equal to the tens digit; numbers below
// 30 are taken whole from kUnidades.
constexpr QStringView kDecenas[] = {u"", u"", u"", u"treinta", u"cuarenta", u"cincuenta", u"sesenta",
                                    u"setenta", u"ochenta", u"noventa"};
constexpr QStringView kCentenas[] = {u"", u"ciento", u"doscientos", u"trescientos", u"cuatrocientos", u"quinientos",
                                     u"seiscientos", u"setecientos", u"ochocientos", u"novecientos"};

// 1 to 999.
QString Centenas(int n)
{
    // Only the exact hundred is "cien"; 101 takes the table's form and gives "ciento un".
    if (n == 100) return QStringLiteral("cien");
    QStringList partes;
    if (n >= 100) partes << kCentenas[n / 100].toString();
    const int resto = n % 100;
    if (resto >= 30) {
        QString decena = kDecenas[resto / 10].toString();
        if (resto % 10) decena += QStringLiteral(" y ") + kUnidades[resto % 10].toString();
        partes << decena;
    } else if (resto > 0) {
        partes << kUnidades[resto].toString();
    }
    return partes.join(QLatin1Char(' '));
}

// 1 to 999.999: "mil" alone, never "un mil".
QString Miles(qint64 n)
{
    QStringList partes;
    const int miles = static_cast<int>(n / 1000);
    if (miles == 1) partes << QStringLiteral("mil");
    else if (miles > 1) partes << Centenas(miles) + QStringLiteral(" mil");
    // A zero remainder adds nothing, so 21000 is just "veintiún mil".
    if (n % 1000) partes << Centenas(static_cast<int>(n % 1000));
    return partes.join(QLatin1Char(' '));
}

// 1 to 999.999.999.999.999.
QString Entero(qint64 n)
{
    QStringList partes;
    const int billones = static_cast<int>(n / 1'000'000'000'000);
    const qint64 millones = n / 1'000'000 % 1'000'000;
    if (billones == 1) partes << QStringLiteral("un billón");
    else if (billones > 1) partes << Centenas(billones) + QStringLiteral(" billones");
    if (millones == 1) partes << QStringLiteral("un millón");
    else if (millones > 1) partes << Miles(millones) + QStringLiteral(" millones");
    if (n % 1'000'000) partes << Miles(n % 1'000'000);
    return partes.join(QLatin1Char(' '));
}

[[noreturn]] void Rechazar(const QString& porque)
{
    throw zentra::Error(QStringLiteral("No se puede escribir en letras ") + porque + QLatin1Char('.'),
                        zentra::ErrorCode::Validation);
}

}  // namespace

QString MontoEnLetras(double monto)
{
    if (std::isnan(monto) || std::isinf(monto)) Rechazar(QStringLiteral("un valor que no es un número"));
    if (monto < 0) Rechazar(QStringLiteral("un valor negativo"));
    const std::optional<qint64> centavos = zentra::RoundToCents(monto);
    if (!centavos) Rechazar(QStringLiteral("un valor de mil billones o más"));
    // Integer arithmetic from here on: 1234567.89 is 123456789 centavos, so 1234567 pesos and 89
    // centavos.
    const qint64 pesos = *centavos / 100;
    const int resto = static_cast<int>(*centavos % 100);

    QString texto;
    // Entero would give an empty text for 0, so an amount below one peso gets its "cero pesos"
    // here.
    if (pesos == 0) texto = QStringLiteral("cero pesos");
    else if (pesos == 1) texto = QStringLiteral("un peso");
    // A round number of millions takes "de": "un millón de pesos", "mil millones de pesos".
    else if (pesos % 1'000'000 == 0) texto = Entero(pesos) + QStringLiteral(" de pesos");
    else texto = Entero(pesos) + QStringLiteral(" pesos");
    if (resto == 1) texto += QStringLiteral(" con un centavo");
    else if (resto > 1) texto += QStringLiteral(" con ") + Centenas(resto) + QStringLiteral(" centavos");
    return texto;
}

}  // namespace nmantce
