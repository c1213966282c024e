// SPDX-License-Identifier: GPL-3.0-or-later
// How the game reads an AI text: lines split at LF, words at blanks up to a
// "#", numbers as its C runtime reads them. The check (gamecheck.cpp) reads
// the file with these; readGameLines and the word and number functions of
// gamecheck.h, for tools that change a file line by line, are built on them.
#include "gamecheck.h"

#include "gamecheck_p.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Tactiko::GameReading {

namespace {

    bool isGameBlank(QChar c)
    {
        // LF never reaches here: it ends the line.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
            || c == QLatin1Char('\r');
    }

    // The length of the number at the start of `word` as C's atof reads it:
    // sign, digits with an optional point, an optional exponent.
    qsizetype floatPrefix(const QString &word, qsizetype *mantissaEnd)
    {
        qsizetype i = 0;
        const qsizetype n = word.size();
        if (i < n && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-')))
            ++i;
        qsizetype digits = 0;
        while (i < n && word.at(i).isDigit() && word.at(i).unicode() < 0x80) {
            ++i;
            ++digits;
        }
        if (i < n && word.at(i) == QLatin1Char('.')) {
            ++i;
            while (i < n && word.at(i).unicode() < 0x80 && word.at(i).isDigit()) {
                ++i;
                ++digits;
            }
        }
        if (digits == 0)
            return 0;
        *mantissaEnd = i;
        if (i < n && (word.at(i) == QLatin1Char('e') || word.at(i) == QLatin1Char('E'))) {
            qsizetype j = i + 1;
            if (j < n && (word.at(j) == QLatin1Char('+') || word.at(j) == QLatin1Char('-')))
                ++j;
            const qsizetype expStart = j;
            while (j < n && word.at(j).unicode() < 0x80 && word.at(j).isDigit())
                ++j;
            if (j > expStart)
                i = j;
        }
        return i;
    }

} // namespace

QStringList splitGameWords(const QString &line)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || isGameBlank(line.at(i));
        if (blank && start >= 0) {
            words.append(line.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

// The words the game acts on: up to a "#" (which ends the line, also inside
// a word), at most kGameMaxWords of them.
QStringList usedWords(const QStringList &words)
{
    QStringList used;
    for (const QString &word : words) {
        if (used.size() == kGameMaxWords)
            break;
        const qsizetype hash = word.indexOf(QLatin1Char('#'));
        if (hash < 0) {
            used.append(word);
            continue;
        }
        if (hash > 0)
            used.append(word.left(hash));
        break;
    }
    return used;
}

// C's atof, narrowed to a 32-bit float as the game keeps it. `consumed`
// receives how much of the word was read.
double gameAtof(const QString &word, qsizetype *consumed)
{
    qsizetype mantissaEnd = 0;
    const qsizetype length = floatPrefix(word, &mantissaEnd);
    *consumed = length;
    if (length == 0)
        return 0.0;
    QByteArray text = word.left(length).toLatin1();
    const bool negative = text.startsWith('-');
    if (text.startsWith('+') || text.startsWith('-'))
        text.remove(0, 1);
    double value = 0.0;
    const auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero.
        const qsizetype e = text.indexOf('e') >= 0 ? text.indexOf('e') : text.indexOf('E');
        value = (e >= 0 && text.at(e + 1) != '-') ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (negative)
        value = -value;
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        value = value < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return double(float(value));
}

// C's atoi as the game's runtime has it: a sign and digits, wrapping past
// 32 bits.
int gameAtoi(const QString &word, qsizetype *consumed)
{
    qsizetype i = 0;
    const qsizetype n = word.size();
    bool negative = false;
    if (i < n && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-'))) {
        negative = word.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    quint32 value = 0;
    while (i < n && word.at(i).unicode() < 0x80 && word.at(i).isDigit()) {
        value = value * 10u + quint32(word.at(i).unicode() - '0');
        ++i;
    }
    *consumed = i > digitsStart ? i : 0;
    if (i == digitsStart)
        return 0;
    if (negative)
        value = 0u - value;
    return int(qint32(value));
}

// new = clamp(truncate(old x value), 0, 100); products of 2^31 and more (and
// anything not a number) come out 0, as the game's conversion to int gives
// a negative number there.
int multiplyWeight(int old, double value)
{
    const double product = double(old) * value;
    if (!(product < 2147483648.0) || product < 0.0)
        return 0;
    return std::min(100, int(product));
}

} // namespace Tactiko::GameReading

namespace Tactiko {

using namespace GameReading;

QString gameDifficultyName(int difficulty)
{
    if (difficulty < 0 || difficulty >= kGameDifficultyCount)
        return QString();
    return QString::fromLatin1(kDifficultyNames[difficulty]);
}

QList<GameLine> readGameLines(const QString &text)
{
    // As Reader::readLine, readPlan and readCommand read the lines.
    QList<GameLine> result;
    std::array<bool, kGameDifficultyCount> active;
    active.fill(true);
    const QStringList lines = text.split(QLatin1Char('\n'));
    result.reserve(lines.size());
    for (const QString &line : lines) {
        GameLine g;
        const QStringList used = usedWords(splitGameWords(line));
        if (!used.isEmpty()) {
            g.firstWord = used.first();
            const QString keyword = g.firstWord.toLower();
            if (keyword == QLatin1String("plan")) {
                g.kind = GameLine::Kind::Plan;
                active.fill(false);
                for (qsizetype i = 1; i < used.size(); ++i) {
                    const QString &word = used.at(i);
                    if (i == 1 && word == QLatin1String("any"))
                        active.fill(true);
                    for (int d = 0; d < kGameDifficultyCount; ++d) {
                        if (word == QLatin1String(kDifficultyNames[d]))
                            active[d] = true;
                    }
                }
            } else if (keyword == QLatin1String("weight") || keyword == QLatin1String("limit")) {
                g.kind = keyword == QLatin1String("weight") ? GameLine::Kind::Weight : GameLine::Kind::Limit;
                g.name = used.value(1);
                g.hasValue = used.size() >= 3;
                if (g.hasValue) {
                    qsizetype consumed = 0;
                    if (g.kind == GameLine::Kind::Weight)
                        g.weight = gameAtof(used.at(2), &consumed);
                    else
                        g.limit = gameAtoi(used.at(2), &consumed);
                }
            } else {
                g.kind = GameLine::Kind::Other;
            }
        }
        g.active = active;
        result.append(g);
    }
    return result;
}

double gameWeightNumber(const QString &word)
{
    qsizetype consumed = 0;
    return gameAtof(word, &consumed);
}

int gameWeightAfter(int old, double value)
{
    return multiplyWeight(old, value);
}

QStringList gameLineWords(const QString &line)
{
    return usedWords(splitGameWords(line));
}

} // namespace Tactiko
