#pragma once
// Process-wide format settings that the suite's controls and the lookup dialog read and set.
// Defaults follow Colombian usage: 1.234.567,89 and dd/MM/yyyy.
#include <QChar>
#include <QString>

namespace zentra {

struct FormatSettingsData {
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");  // Qt date-format syntax
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
};

FormatSettingsData& FormatSettings();

// Formats a number with a "#,##0.00"-style mask ('#' optional digit, '0' mandatory digit, ','
// grouping, '.' decimal point), using the process separators. An empty mask gives general format.
QString FormatFloat(const QString& mask, double value);
// General number format: no trailing zeros, whole numbers without decimals, process decimal point.
QString FormatGeneral(double value);
// The most decimals a clerk types into a number: the cents of an amount.
inline constexpr int kTypedDecimals = 2;
// The decimals of a "#,##0.00"-style mask (the '0' and '#' after its '.'); 0 without a point.
int MaskDecimals(const QString& mask);
// Parses a number typed by a user with the process separators: "1.234.567,89", "1234567,89",
// "-1.234", and a single thousands mark followed by one or two digits and no decimal mark as the
// decimal point ("1234.5", the dot of a numeric keypad). False (value untouched) for anything else:
// thousands marks that do not group by three ("1.2.3", "1234.567"), two decimal marks, letters,
// exponents, an empty text, and more than maxDecimals digits after the decimal mark ("0,001" for
// an amount; a negative maxDecimals allows any number).
bool ParseFloat(const QString& text, double* value, int maxDecimals = kTypedDecimals);
// The refusal of a typed number: "«1.2.3» no es un número válido para 'Valor'. Escríbalo como
// 1.234.567,89 o 1234567,89." (the typed text without its surrounding blanks).
QString NotANumberText(const QString& typed, const QString& label);

}  // namespace zentra
