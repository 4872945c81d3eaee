#pragma once
// Completes a finished PDF's document information (Title, Author, Subject, Creator, Producer,
// CreationDate) with an incremental update appended to the file: a new version of the Info
// dictionary, a cross-reference section for it and a trailer that points back to the file's own
// (ISO 32000-1, 7.5.6). QPdfWriter of Qt 6.4 writes Title and Creator only; readers of the Info
// dictionary (pdfinfo among them) then find the author and subject too. The file is left as the
// writer wrote it otherwise: the update only adds bytes at its end.
//
// Works on files with a classic cross-reference table (what QPdfWriter writes); throws
// zentra::Error for anything else, before writing a byte.
#include <QDateTime>
#include <QString>

class QIODevice;

namespace zentra {

class PdfInfoUpdate {
public:
    struct Info {
        QString title, author, subject, creator, producer;
        QDateTime created;
    };
    // device: the whole PDF, open for reading and writing.
    static void Append(QIODevice& device, const Info& info);
    // A text as a PDF string object: literal for printable ASCII, else UTF-16BE with its mark.
    static QByteArray PdfString(const QString& text);
    static QByteArray PdfDate(const QDateTime& moment);
};

}  // namespace zentra
