// Time of the host-parameter split against the length of the text, printed beside the goal: the
// time per character stays the same from 40,000 to 1,000,000 characters (goal: ratio ≤ 2, i.e. the
// split grows linearly, not with the square of the length). The baseline of the long text is the
// short one's time per character.
#include "Globals.h"
#include "SepararParametros.h"
#include "../common/BenchTable.h"
#include <chrono>
#include <cstdio>
#include <string>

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

struct Medida {
    int caracteres;
    double segundos;
    long long valores;
};

Medida Medir(int caracteres)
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
    return {static_cast<int>(base.size()), mejor, static_cast<long long>(zentra::gSlParams->size())};
}

}  // namespace

int main()
{
    const Medida corto = Medir(40000), largo = Medir(1000000);
    const auto porCaracter = [](const Medida& m) { return m.segundos * 1e9 / m.caracteres; };
    bench::Table tabla("Host-parameter split");
    for (const Medida& m : {corto, largo})
        tabla.Add(std::to_string(m.caracteres) + " characters, " + std::to_string(m.valores) + " values (no baseline)",
                  "ms", m.segundos * 1e3, -1);
    tabla.Add("time per character: 1,000,000 against 40,000", "ns", porCaracter(largo), porCaracter(corto),
              bench::Goal::RatioAtMost(2.0));
    tabla.Print();
    bench::Growth crecimiento("the split, time per character", "ns");
    crecimiento.Add("split", corto.caracteres, corto.segundos * 1e9, largo.caracteres, largo.segundos * 1e9);
    crecimiento.Print();
    return 0;
}
