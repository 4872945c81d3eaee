#include "FormatSettings.h"
#include <QList>
#include <cmath>

namespace zentra {

FormatSettingsData& FormatSettings()
{
    static FormatSettingsData settings;
    return settings;
}

QString FormatGeneral(double value)
{
    QString s = QString::number(value, 'g', 15);
    // From 10^15 on, 'g' with 15 digits writes an exponent (1e+15), so the number is printed again
    // in plain digits.
    if (s.contains(QLatin1Char('e'))) s = QString::number(value, 'f', 0);
    return s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

QString FormatFloat(const QString& mask, double value)
{
    if (mask.isEmpty()) return FormatGeneral(value);
    const int point = mask.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? mask : mask.left(point);
    const QString fracPart = point < 0 ? QString() : mask.mid(point + 1);
    const int decimals = static_cast<int>(fracPart.size());
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = static_cast<int>(intPart.count(QLatin1Char('0')));

    // The sign is left out until the end, so that padding and grouping count digits only.
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString whole = digits, frac;
    if (decimals > 0) {
        whole = digits.left(digits.size() - decimals - 1);
        frac = digits.right(decimals);
    }
    while (whole.size() < minInt) whole.prepend(QLatin1Char('0'));
    // A mask with no '0' before the point drops a lone zero: 0.5 under "#.00" gives ",50".
    if (minInt == 0 && whole == QLatin1String("0")) whole.clear();
    if (grouping) {
        // From right to left, so a mark already inserted does not shift the places still to come:
        // 1234567 gets one at 4, then at 1, giving 1.234.567.
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, FormatSettings().ThousandSeparator);
    }
    QString out = whole;
    if (decimals > 0) out += FormatSettings().DecimalSeparator + frac;
    // Tests the rounded digits, not the value: -0.001 with two decimals shows as 0,00 without a
    // minus.
    if (value < 0 && digits.toDouble() != 0.0) out.prepend(QLatin1Char('-'));
    return out;
}

int MaskDecimals(const QString& mask)
{
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    if (point < 0) return 0;
    int decimals = 0;
    // Other characters after the point do not count: "0.00 %" has 2 decimals.
    for (qsizetype i = point + 1; i < mask.size(); ++i)
        if (mask.at(i) == QLatin1Char('0') || mask.at(i) == QLatin1Char('#')) ++decimals;
    return decimals;
}

bool ParseFloat(const QString& text, double* value, int maxDecimals)
{
    const FormatSettingsData& fs = FormatSettings();
    const QChar decimal = fs.DecimalSeparator, grouping = fs.ThousandSeparator;
    QStringView t = QStringView(text).trimmed();
    QString normal;
    if (!t.isEmpty() && (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+'))) {
        if (t.front() == QLatin1Char('-')) normal += QLatin1Char('-');
        t = t.mid(1);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isDigit() && c != decimal && c != grouping) return false;
    if (t.count(decimal) > 1) return false;

    QStringView whole = t, fraction;
    const qsizetype point = t.indexOf(decimal);
    if (point >= 0) {
        whole = t.left(point);
        fraction = t.mid(point + 1);
    } else if (t.count(grouping) == 1 && t.size() - t.indexOf(grouping) - 1 <= 2
               && t.size() - t.indexOf(grouping) - 1 >= 1) {
        // One grouping mark followed by one or two digits and no decimal mark: the dot of a numeric
        // keypad, typed as the decimal point ("1234.5").
        const qsizetype dot = t.indexOf(grouping);
        whole = t.left(dot);
        fraction = t.mid(dot + 1);
    }
    // A grouping mark may not follow the decimal mark, as in "1,234.5".
    if (fraction.contains(grouping)) return false;
    if (whole.isEmpty() && fraction.isEmpty()) return false;
    // What the field cannot hold would be rounded away without a word.
    if (maxDecimals >= 0 && fraction.size() > maxDecimals) return false;
    // Grouping marks only between groups of three digits: 1.234.567, never 1.2.3 or 1234.567.
    if (whole.contains(grouping)) {
        const QList<QStringView> groups = whole.split(grouping);
        // Only the first group may be short: 12.345 passes, .345 does not.
        if (groups.first().isEmpty() || groups.first().size() > 3) return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups.at(i).size() != 3) return false;
    }
    for (QChar c : whole)
        if (c != grouping) normal += c;
    // ",5" and "-,5" have no whole part; the zero makes them 0.5 and -0.5.
    if (normal.isEmpty() || normal == QLatin1String("-")) normal += QLatin1Char('0');
    if (!fraction.isEmpty()) normal += QLatin1Char('.') + fraction.toString();
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (ok && value) *value = v;
    return ok;
}

QString NotANumberText(const QString& typed, const QString& label)
{
    // Formatted with the current separators, so the example shows what ParseFloat accepts now.
    const QString example = FormatFloat(QStringLiteral("#,##0.00"), 1234567.89) + QStringLiteral(" o ")
                            + FormatFloat(QStringLiteral("0.00"), 1234567.89);
    return QStringLiteral("«%1» no es un número válido para '%2'. Escríbalo como %3.")
        .arg(typed.trimmed(), label, example);
}

}  // namespace zentra
