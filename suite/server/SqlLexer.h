#pragma once
// The one reading of a statement's text that the server and the client share: quoted texts and
// identifiers ('…', "…", a doubled quote staying inside), comments (-- … to the end of the line,
// /* … */), :: casts and :NAME placeholders are told apart from the words and symbols around them,
// so a keyword or a colon inside any of them never counts. An unterminated quote or block comment
// runs to the end of the text (the engine will say so).
//
// Tokens cover the text without gaps, in order; the lexer allocates nothing and keeps a view of the
// text, which must outlive it.
#include <QString>
#include <QStringView>

namespace zentra {

enum class SqlTokenKind {
    Word,         // a run of letters, digits and '_' (keywords, names, numbers)
    Placeholder,  // ':' and a name that starts with a letter or '_'
    Quoted,       // '…' or "…", quotes included
    Comment,      // -- … (with its line break) or /* … */
    Blank,        // white space
    Symbol,       // one other character, or "::"
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::Symbol;
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype End() const { return start + length; }
};

class SqlLexer {
public:
    explicit SqlLexer(QStringView text) : m_text(text) {}

    // The next token into *token; false at the end of the text.
    bool Next(SqlToken* token);
    // The text of a token (a view into the lexer's text).
    QStringView Text(const SqlToken& token) const { return m_text.mid(token.start, token.length); }
    // A placeholder's name, without its colon.
    QStringView Name(const SqlToken& placeholder) const
    {
        return m_text.mid(placeholder.start + 1, placeholder.length - 1);
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

}  // namespace zentra
