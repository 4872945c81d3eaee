#pragma once
// An amount as documents and exports write it: in whole cents.
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zentra {

// Amounts the suite writes out stay below a thousand billion (10^15).
inline constexpr double kAmountLimit = 1e15;

// The amount in whole cents, rounded half away from zero once the binary noise is gone: the double
// is read at 15 significant digits (as much of a decimal as a double always keeps), so 0.285, held
// as 0.28499999999999998, gives 29 cents and 0.1 + 0.2 gives 30. From 10^13 on those 15 digits keep
// less than two decimals, and the amount is rounded at what they keep.
// Nothing for NaN, the infinities and amounts of 10^15 or more (either sign).
inline std::optional<qint64> RoundToCents(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= kAmountLimit) return std::nullopt;
    if (amount == 0) return 0;
    // d.dddddddddddddde±x: the decimal point follows the C locale Qt may have changed; only the
    // digits and the exponent are read.
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(amount));
    const char* e = std::strchr(text, 'e');
    if (!e) return std::nullopt;
    qint64 digits = 0;
    for (const char* p = text; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
    // amount = digits × 10^(exponent − 14), so cents = digits × 10^(exponent − 12).
    const int shift = std::atoi(e + 1) - 12;
    qint64 cents = 0;
    if (shift >= 0) {
        cents = digits;
        for (int i = 0; i < shift; ++i) cents *= 10;
    } else if (shift >= -15) {
        qint64 scale = 1;
        for (int i = 0; i < -shift; ++i) scale *= 10;
        cents = digits / scale + ((digits % scale) * 2 >= scale ? 1 : 0);
    }  // smaller still: less than half a cent
    // Fifteen digits of 999999999999999.7 round up to the limit itself.
    if (cents >= static_cast<qint64>(kAmountLimit) * 100) return std::nullopt;
    return amount < 0 ? -cents : cents;
}

}  // namespace zentra
