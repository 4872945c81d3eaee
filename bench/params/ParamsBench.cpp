// Time of the host-parameter split against the length of the text, printed beside the goal: the
// time per character stays the same from 40,000 to 1,000,000 characters (goal: ratio ≤ 2, i.e. the
// split grows linearly, not with the square of the length).
#include "Globals.h"
#include "SepararParametros.h"
#include <chrono>
#include <cstdio>

namespace {

// Short values, a few of them quoted, one filter clause at the end.
QString Texto(int caracteres)
{
    QString texto;
    texto.reserve(caracteres + 32);
    for (int n = 0; texto.size() < caracteres; ++n)
        texto += n % 7 == 0 ? QStringLiteral("\"val or %1\" ").arg(n) : QStringLiteral("v%1 ").arg(n);
    texto += QStringLiteral("\"and cod_empl > 10\"");
    return texto;
}

double NanosegundosPorCaracter(int caracteres)
{
    const QString base = Texto(caracteres);
    double mejor = 1e300;
    for (int vez = 0; vez < 3; ++vez) {
        QString texto = base;
        const auto t0 = std::chrono::steady_clock::now();
        SepararParametros(texto);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        mejor = std::min(mejor, s);
    }
    std::printf("  %9d caracteres: %8.2f ms (%lld valores)\n", static_cast<int>(base.size()), mejor * 1e3,
                static_cast<long long>(zentra::gSlParams->size()));
    return mejor * 1e9 / static_cast<double>(base.size());
}

}  // namespace

int main()
{
    std::printf("Separación de los parámetros del anfitrión\n");
    const double corto = NanosegundosPorCaracter(40000);
    const double largo = NanosegundosPorCaracter(1000000);
    std::printf("  tiempo por carácter, 1.000.000 frente a 40.000: %.2f× (meta ≤ 2×)\n", largo / corto);
    return 0;
}
