/*
 * Walks the line once, character by character, gathering the current word and adding it to the
 * list when a blank or the end of the line closes it. The state says whether a word is open and
 * which quoting rules hold. A caller that passes no ok cannot tell a malformed line from an empty
 * one, since both give an empty list.
 */
#include "keys/ArgumentLine.h"

QStringList splitArguments(const QString &line, bool *ok)
{
    enum class State { Between, Word, Single, Double };
    QStringList words;
    QString word;
    State state = State::Between;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        switch (state) {
        case State::Between:
        case State::Word:
            if (c.isSpace()) {
                // A run of blanks closes at most one word. Closing quotes leave the state at Word
                // even if nothing was gathered, which is how '' becomes an empty argument.
                if (state == State::Word)
                    words << word;
                word.clear();
                state = State::Between;
            } else if (c == QLatin1Char('\'')) {
                state = State::Single;
            } else if (c == QLatin1Char('"')) {
                state = State::Double;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 == line.size()) {
                    if (ok)
                        *ok = false;
                    return {};
                }
                word += line.at(++i);
                state = State::Word;
            } else {
                word += c;
                state = State::Word;
            }
            break;
        case State::Single:
            if (c == QLatin1Char('\''))
                state = State::Word;
            else
                word += c;
            break;
        case State::Double:
            if (c == QLatin1Char('"')) {
                state = State::Word;
            } else if (c == QLatin1Char('\\') && i + 1 < line.size()
                       && QStringLiteral("\"\\$`").contains(line.at(i + 1))) {
                // Before any other character the backslash stays: "C:\dir" keeps it, as d is not
                // in the set, while "a\"b" gives a"b.
                word += line.at(++i);
            } else {
                word += c;
            }
            break;
        }
    }
    if (state == State::Single || state == State::Double) {
        if (ok)
            *ok = false;
        return {};
    }
    if (state == State::Word)
        words << word;
    if (ok)
        *ok = true;
    return words;
}
