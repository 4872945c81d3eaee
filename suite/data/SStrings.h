#pragma once
// A string list that tells its owner when it changes (a dataset's SQL, a lookup button's statement
// lines). Lines are joined for a statement each followed by a carriage return and a line feed.
#include <QStringList>
#include <functional>

namespace zentra {

class SStrings {
public:
    SStrings() = default;
    explicit SStrings(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    SStrings(const SStrings&) = delete;
    SStrings& operator=(const SStrings&) = delete;

    void Clear();
    void Add(const QString& line);
    void Assign(const QStringList& lines);
    void SetText(const QString& text);  // splits at line breaks
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString& operator[](int i) const { return m_lines.at(i); }
    const QStringList& Lines() const { return m_lines; }
    // The lines, each followed by "\r\n".
    QString Text() const;

private:
    void Changed() { if (m_onChange) m_onChange(); }
    QStringList m_lines;
    std::function<void()> m_onChange;
};

}  // namespace zentra
