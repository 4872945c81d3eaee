#include "FormatSettings.h"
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

    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString whole = digits, frac;
    if (decimals > 0) {
        whole = digits.left(digits.size() - decimals - 1);
        frac = digits.right(decimals);
    }
    while (whole.size() < minInt) whole.prepend(QLatin1Char('0'));
    if (minInt == 0 && whole == QLatin1String("0")) whole.clear();
    if (grouping) {
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, FormatSettings().ThousandSeparator);
    }
    QString out = whole;
    if (decimals > 0) out += FormatSettings().DecimalSeparator + frac;
    if (value < 0 && digits.toDouble() != 0.0) out.prepend(QLatin1Char('-'));
    return out;
}

bool ParseFloat(const QString& text, double* value)
{
    const FormatSettingsData& fs = FormatSettings();
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    QString normal;
    for (QChar c : t) {
        if (c == fs.ThousandSeparator && c != fs.DecimalSeparator) continue;
        if (c == fs.DecimalSeparator) normal += QLatin1Char('.');
        else normal += c;
    }
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (ok && value) *value = v;
    return ok;
}

}  // namespace zentra
