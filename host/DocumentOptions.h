#pragma once
// The launcher's options that export an advance's documents without a window, beside
// --report-pdf: --advance N with --letter-pdf FILE or --voucher-pdf FILE, and --summary-pdf FILE.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

struct DocumentRequest {
    enum class Kind { None, Letter, Voucher, Summary };
    Kind kind = Kind::None;
    int advance = 0;  // the letter's and the voucher's
    QString file;
};

class DocumentOptions {
public:
    explicit DocumentOptions(QCommandLineParser& parser);
    // Whether any of them was given.
    bool IsSet() const;
    // What was asked; *error receives the reason (in Spanish) when the options do not make one
    // request (one document, its file, the advance's number).
    DocumentRequest Read(QString* error) const;

private:
    QCommandLineParser& m_parser;
    QCommandLineOption m_advance, m_letter, m_voucher, m_summary;
};
