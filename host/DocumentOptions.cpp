/*
 * Registers four command-line options and turns what was given into one request or one reason for
 * refusing. The constructor adds the options to the caller's parser, so it has to run before that
 * parser processes the arguments. IsSet and Read then query the same parser through a reference,
 * which must outlive this object.
 */
#include "DocumentOptions.h"

DocumentOptions::DocumentOptions(QCommandLineParser& parser)
    : m_parser(parser),
      m_advance(QStringLiteral("advance"),
                QStringLiteral("Número del anticipo de los documentos (--letter-pdf, --voucher-pdf)."),
                QStringLiteral("número")),
      m_letter(QStringLiteral("letter-pdf"),
               QString::fromUtf16(
                   u"Exporta la carta al fondo de cesantías del anticipo a este archivo PDF y termina, sin ventana "
                   u"(requiere --advance y ZENTRA_PASSWORD). La primera impresión la numera y entrega el anticipo."),
               QStringLiteral("archivo")),
      m_voucher(QStringLiteral("voucher-pdf"),
                QString::fromUtf16(
                    u"Exporta el comprobante de liquidación parcial de cesantías del anticipo a este archivo PDF y "
                    u"termina, sin ventana (requiere --advance y ZENTRA_PASSWORD)."),
                QStringLiteral("archivo")),
      m_summary(QStringLiteral("summary-pdf"),
                QString::fromUtf16(
                    u"Exporta el resumen de los anticipos de la empresa (totales por destinación, por empleado y "
                    u"por estado, y por mes) a este archivo PDF y termina, sin ventana (requiere ZENTRA_PASSWORD)."),
                QStringLiteral("archivo"))
{
    parser.addOptions({m_advance, m_letter, m_voucher, m_summary});
}

// --advance alone also counts, so that Read can answer it with an error instead of the option
// being ignored.
bool DocumentOptions::IsSet() const
{
    return m_parser.isSet(m_advance) || m_parser.isSet(m_letter) || m_parser.isSet(m_voucher)
        || m_parser.isSet(m_summary);
}

DocumentRequest DocumentOptions::Read(QString* error) const
{
    DocumentRequest request;
    const bool letter = m_parser.isSet(m_letter), voucher = m_parser.isSet(m_voucher),
               summary = m_parser.isSet(m_summary);
    // Exactly one document may be asked for: none gives 0 and letter with voucher gives 2, both
    // refused.
    if (int(letter) + int(voucher) + int(summary) != 1) {
        *error = QStringLiteral("Indique un documento: --letter-pdf o --voucher-pdf con --advance, o --summary-pdf.");
        return {};
    }
    if (summary) {
        request.kind = DocumentRequest::Kind::Summary;
        request.file = m_parser.value(m_summary);
        if (m_parser.isSet(m_advance))
            *error = QStringLiteral("--summary-pdf resume todos los anticipos de la empresa: no lleva --advance.");
        else if (request.file.isEmpty()) *error = QStringLiteral("Falta el nombre del archivo PDF del documento.");
        // The outcome is judged by *error itself, so the caller must pass it in empty; text left
        // from before would turn a good summary into an empty request.
        return *error == QString() ? request : DocumentRequest{};
    }
    // One option is set and it is not the summary, so without the letter it has to be the voucher.
    request.kind = letter ? DocumentRequest::Kind::Letter : DocumentRequest::Kind::Voucher;
    request.file = m_parser.value(letter ? m_letter : m_voucher);
    bool ok = false;
    // toInt clears ok for text that is not a whole number, and also for the empty value of an
    // absent option. "12" gives 12, while "12x", "0" and "-3" are refused.
    request.advance = m_parser.value(m_advance).toInt(&ok);
    if (!m_parser.isSet(m_advance) || !ok || request.advance <= 0) {
        *error = QStringLiteral("--advance necesita el número del anticipo (un entero positivo).");
        return {};
    }
    if (request.file.isEmpty()) {
        *error = QStringLiteral("Falta el nombre del archivo PDF del documento.");
        return {};
    }
    return request;
}
