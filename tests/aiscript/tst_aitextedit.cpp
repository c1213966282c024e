// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/core/aitextedit.h"
#include "aiscript/core/gamecheck.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Tactiko;

namespace {

// Builds a table entry from Latin-1 literals. Categories are split on single spaces, so each test
// string separates them with exactly one blank. Only ARMSOLAR in units() passes an ai_weight;
// every other unit keeps the empty default.
GameUnit unit(const char *name, const char *categories, const char *aiWeight = "")
{
    return { QString::fromLatin1(name), QString::fromLatin1(categories).split(QLatin1Char(' ')),
        QString::fromLatin1(aiWeight), -1 };
}

// Two ARM kbots, a CORE kbot, two plants and two energy buildings, one of
// which carries ai_weight=0.5 in its unit file.
QList<GameUnit> units()
{
    // The order matters. document() reads rows by position (0 ARMPW, 1 ARMROCK, 3 ARMLAB, 6
    // ARMSOLAR), and ruleBreaks pairs checker units with this table by index.
    return { unit("ARMPW", "ARM KBOT LEVEL1 WEAPON"), unit("ARMROCK", "ARM KBOT LEVEL1 WEAPON"),
        unit("CORAK", "CORE KBOT LEVEL1 WEAPON"), unit("ARMLAB", "ARM PLANT LEVEL1"),
        unit("CORLAB", "CORE PLANT LEVEL1"), unit("CORSOLAR", "CORE ENERGY LEVEL1"),
        unit("ARMSOLAR", "ARM ENERGY LEVEL1", "0.5") };
}

// Maps the letters e, m and h to the easy, medium and hard slots of the set, and ignores any other
// letter. An empty string selects all three, so "mh" gives {false, true, true} and "" gives {true,
// true, true}.
DifficultySet difficulties(const QString &letters)
{
    if (letters.isEmpty())
        return { true, true, true };
    return { letters.contains(QLatin1Char('e')), letters.contains(QLatin1Char('m')),
        letters.contains(QLatin1Char('h')) };
}

// The game value a request asks for, from the model: what the line
// "weight X VALUE" gives a unit nothing else touches.
int askedValue(AiValue what, const QString &value)
{
    // A limit is taken as written, so "-1" gives -1. Only accepted requests reach this function,
    // so toInt's zero-on-failure result is never compared.
    if (what == AiValue::Limit)
        return value.toInt();
    // A weight goes through the real checker on a one-line file whose only unit has no categories,
    // so the expected number gets the same parsing and scaling as the edited file: "0.5" gives 50
    // and "0.2" gives 20. Slot 0 is read because a line before any plan line already counts at the
    // first difficulty.
    const GameCheck fresh = checkAiText(QStringLiteral("weight X ") + value, { unit("X", "") });
    return fresh.units.first().values[0].weight;
}

// One physical line as linesOf splits it, kept so that the rules can compare text and line end
// separately.
struct Line
{
    QByteArray text; // without its line end
    // "\n", "\r\n", or empty for a last line that has no line end.
    QByteArray eol;

    // Compares text and line end together. ruleBreaks uses this through old.contains(), so a line
    // counts as old only when its bytes and its line end both match.
    bool operator==(const Line &) const = default;
};

// Splits only at LF, and folds a CR just before an LF into the line end. A lone CR stays inside
// the text, so "a\rb\r" is one line. "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. A trailing LF
// adds no empty last line, and empty input gives an empty list.
QList<Line> linesOf(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            lines.append({ bytes.mid(start), QByteArray() });
            break;
        }
        Line line { bytes.mid(start, lf - start), "\n" };
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.eol = "\r\n";
        }
        lines.append(line);
        start = lf + 1;
    }
    return lines;
}

// A weight or limit line naming the unit, also when commented out by "//".
bool namesUnit(const QByteArray &line, const QString &unitName)
{
    // Strips one leading "//" and the blanks after it, so "//weight armpw 0.1" and "// WEIGHT
    // ARMPW 1" both name ARMPW. A "#" prefix is not stripped, so "# weight ARMPW 1" names nothing.
    QByteArray text = line.trimmed();
    if (text.startsWith("//"))
        text = text.mid(2).trimmed();
    const QList<QByteArray> words = text.simplified().split(' ');
    // A keyword alone, such as "limit" with no unit, names no unit.
    if (words.size() < 2)
        return false;
    // The keyword and the unit name are both matched without regard to case, so "LIMIT armlab 2"
    // names ARMLAB.
    const QByteArray keyword = words.at(0).toLower();
    return (keyword == "weight" || keyword == "limit")
        && QString::fromLatin1(words.at(1)).compare(unitName, Qt::CaseInsensitive) == 0;
}

// The line is trimmed and lowered first, so "PLAN hard" and "\tplan easy" both count. ruleBreaks
// lets lines like these be appended at the end, and setValue accepts them among the changed lines.
bool isPlanLine(const QByteArray &line)
{
    return line.trimmed().toLower().startsWith("plan");
}

// Formats values for failure messages, for example "50/-1" for weight 50 and the game-default
// limit.
QString valuesText(const EffectiveValues &v)
{
    return QStringLiteral("%1/%2").arg(v.weight).arg(v.limit);
}

// What an edit's result breaks of the rules, "" when nothing: the values
// the model gives (the unit exactly the asked value at the chosen
// difficulties, every other value of every unit as before), no new finding
// that crashes or misdirects, every line that does not name the unit kept
// byte for byte and in order (plan lines may follow at the end), its line
// ends and the trailing line end kept, new lines in the file's usual line
// end, and no changed line of 100 bytes or more.
QString ruleBreaks(const QByteArray &before, const QByteArray &after, const QList<GameUnit> &table,
    const QString &unitName, AiValue what, int asked, const DifficultySet &set)
{
    // Both texts are checked against the same table. The loop below pairs was.units and now.units
    // by the table's index, so it relies on the checker listing units in table order.
    const GameCheck was = checkAiText(QString::fromLatin1(before), table);
    const GameCheck now = checkAiText(QString::fromLatin1(after), table);
    for (qsizetype u = 0; u < table.size(); ++u) {
        const UnitEffect &w = was.units.at(u);
        const UnitEffect &n = now.units.at(u);
        const bool isUnit = w.name.compare(unitName, Qt::CaseInsensitive) == 0;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            // Starts from the old value and swaps in the asked number only for the named unit at
            // chosen difficulties. For ARMPW weight 20 at "h", the hard slot expects 20/old limit,
            // and easy and medium expect exactly what they had.
            EffectiveValues expected = w.values[d];
            if (isUnit && set[d])
                (what == AiValue::Weight ? expected.weight : expected.limit) = asked;
            if (n.values[d].weight != expected.weight || n.values[d].limit != expected.limit) {
                return QStringLiteral("%1 at %2 is %3, not %4")
                    .arg(w.name, gameDifficultyName(d), valuesText(n.values[d]), valuesText(expected));
            }
        }
    }
    // Serious findings are compared as a multiset of texts. removeOne consumes one old copy per
    // new one, so a crash finding that now appears twice but was there once is reported as new.
    // Findings that vanish are allowed.
    QStringList serious;
    for (const GameFinding &f : was.findings) {
        if (f.severity == GameSeverity::Crash || f.severity == GameSeverity::Misdirect)
            serious.append(f.text);
    }
    for (const GameFinding &f : now.findings) {
        if (f.severity != GameSeverity::Crash && f.severity != GameSeverity::Misdirect)
            continue;
        if (!serious.removeOne(f.text))
            return QStringLiteral("new finding: ") + f.text;
    }

    const QList<Line> old = linesOf(before);
    const QList<Line> lines = linesOf(after);
    // Counts line ends in the old text. A last line without an end counts for neither side.
    int crlf = 0;
    int lf = 0;
    for (const Line &line : old)
        (line.eol == "\r\n" ? crlf : lf) += line.eol.isEmpty() ? 0 : 1;
    // On a tie, including an empty file with 0 and 0, CR LF wins. "// a\r\n" followed by three LF
    // lines gives 1 against 3, so "\n" is the usual end.
    const QByteArray usual = lf > crlf ? QByteArray("\n") : QByteArray("\r\n");
    // An empty old text may gain a trailing line end or not. Any other text must keep whether it
    // ends in LF.
    if (!before.isEmpty() && before.endsWith('\n') != after.endsWith('\n'))
        return QStringLiteral("the trailing line end changed");
    QList<Line> kept;
    // others holds the old lines that do not name the unit; kept collects the new ones. Only these
    // must survive byte for byte, so lines of the unit itself may be changed, commented out or
    // deleted.
    QList<Line> others;
    for (const Line &line : old) {
        if (!namesUnit(line.text, unitName))
            others.append(line);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        // Only new or altered lines are held to under 100 bytes. An old long line that stays
        // unchanged in text and line end passes.
        if (line.text.size() >= 100 && !old.contains(line))
            return QStringLiteral("line %1 has %2 bytes").arg(i + 1).arg(line.text.size());
        if (!namesUnit(line.text, unitName)) {
            kept.append(line);
            continue;
        }
        const bool last = i + 1 == lines.size();
        // Compares text only. An unchanged unit line whose end changed is not held to the
        // usual-end rule here; the trailing-end check above still applies.
        bool existed = false;
        for (const Line &o : old)
            existed = existed || (o.text == line.text);
        // A brand-new line of the unit must use the file's usual line end, unless it is the last
        // line, which may have none.
        if (!existed && !last && line.eol != usual)
            return QStringLiteral("new line %1 has another line end").arg(i + 1);
    }
    for (qsizetype i = 0; i < others.size(); ++i) {
        // The surviving lines must appear in their old order as a prefix of kept. An insertion
        // between them is only allowed for lines naming the unit, which were filtered out of both
        // lists.
        if (i >= kept.size() || kept.at(i).text != others.at(i).text)
            return QStringLiteral("the line \"%1\" did not stay").arg(QString::fromLatin1(others.at(i).text));
        // The old last line without a line end may gain the usual one when lines are added after
        // it; any other change of line end is a break.
        const bool lastBefore = others.at(i).eol.isEmpty();
        if (kept.at(i).eol != others.at(i).eol && !(lastBefore && kept.at(i).eol == usual))
            return QStringLiteral("the line end of \"%1\" changed").arg(QString::fromLatin1(others.at(i).text));
    }
    // Anything beyond the surviving lines that does not name the unit must be a plan line, such as
    // a new "plan medium" block header.
    for (qsizetype i = others.size(); i < kept.size(); ++i) {
        if (!isPlanLine(kept.at(i).text))
            return QStringLiteral("a new line \"%1\" that does not name the unit")
                .arg(QString::fromLatin1(kept.at(i).text));
    }
    return QString();
}

// A small AI file in the style of the community's files: header comments,
// weight lines with unit names of any case (and names of units not
// installed), lines commented out as switches, category "defaults" before
// and after the unit lines, and plan blocks of factory limits, some
// indented.
QByteArray randomFile(QRandomGenerator &random)
{
    // Draws uniformly from a list. All choices below come from the one seeded generator, so a seed
    // reproduces the whole file.
    auto pick
        = [&random](const QList<const char *> &list) { return QByteArray(list.at(random.bounded(int(list.size())))); };
    // Covers names in different letter cases of one unit and two names absent from units(), XXTANK
    // and ZEUS2, which must be left alone.
    const QList<const char *> names = { "ARMPW", "armpw", "ARMROCK", "CORAK", "corak", "ArmLab", "ARMLAB", "CORLAB",
        "CORSOLAR", "ARMSOLAR", "XXTANK", "ZEUS2" };
    const QList<const char *> categories = { "KBOT", "PLANT", "ENERGY", "ARM", "CORE", "LEVEL1", "ALL", "kbot" };
    const QList<const char *> weights
        = { "0", "0.1", "0.2", "0.25", ".3", "0.5", "0.7", "0.75", "0.9", "1", "1.5", "2" };
    const QList<const char *> limits = { "-1", "0", "1", "2", "3", "5", "10" };
    // About one file in five writes every keyword in upper case. Otherwise each keyword, chosen
    // per call, has a 1-in-12 chance of a capital first letter, so cases can mix within one file.
    const bool upper = random.bounded(5) == 0;
    auto keyword = [&](const char *word) {
        QByteArray k(word);
        return upper ? k.toUpper() : (random.bounded(12) == 0 ? k.left(1).toUpper() + k.mid(1) : k);
    };
    auto command = [&](bool category) {
        // Two of three commands are weights and one is a limit.
        const bool weight = random.bounded(3) > 0;
        return keyword(weight ? "weight" : "limit") + ' ' + (category ? pick(categories) : pick(names)) + ' '
            + (weight ? pick(weights) : pick(limits));
    };
    QList<QByteArray> lines;
    // Two of three files start with a comment header and a blank line.
    if (random.bounded(3) > 0)
        lines << "// My AI, by someone"
              << "// tuned for 3.1c"
              << "";
    const int unitLines = random.bounded(8);
    for (int i = 0; i < unitLines; ++i) {
        // Out of ten: 0 is "//" directly before the command, 1 is "// " before it, 2 is a category
        // line among the unit lines, 3 is a "#"-prefixed command, and 4 to 9 are plain unit lines.
        const int kind = random.bounded(10);
        if (kind == 0)
            lines << "//" + command(false);
        else if (kind == 1)
            lines << "// " + command(false);
        else if (kind == 2)
            lines << command(true);
        else if (kind == 3)
            lines << "# " + command(false);
        else
            lines << command(false);
    }
    // Zero to two category lines follow the unit lines.
    for (int i = random.bounded(3); i > 0; --i)
        lines << command(true);
    // "plan easy" is listed twice, which doubles its chance.
    const QList<const char *> plans
        = { "plan easy", "plan medium", "plan hard", "plan medium hard", "plan any", "plan easy" };
    const int blocks = random.bounded(4);
    QList<int> order = { 0, 1, 2 };
    for (int b = 0; b < blocks; ++b) {
        lines << "";
        // mid(4) drops the literal "plan" so the keyword can take this file's case, while the
        // difficulty words keep theirs: " easy", " medium hard" and so on.
        lines << keyword("plan") + pick(plans).mid(4);
        // One block in three indents its lines with a tab.
        const QByteArray indent = random.bounded(3) == 0 ? "\t" : "";
        // Zero to four lines per block, one in five of them a category line.
        for (int i = random.bounded(5); i > 0; --i)
            lines << indent + command(random.bounded(5) == 0);
        // One block in four ends with a commented-out unit line, indented like the block.
        if (random.bounded(4) == 0)
            lines << indent + "// " + command(false);
    }
    // Half the files use CR LF. One line end is used throughout, so a mixed file only arises from
    // the fixed rows in setValue_data.
    const QByteArray eol = random.bounded(2) ? "\r\n" : "\n";
    QByteArray text = lines.join(eol);
    // Four of five non-empty files end with a line end. A file with no lines stays empty.
    if (!lines.isEmpty() && random.bounded(5) > 0)
        text += eol;
    return text;
}

} // namespace

class TestAiTextEdit : public QObject
{
    Q_OBJECT

private slots:
    // One request per rule. `changed` lists the lines of the new text that
    // the rule puts the edit on (new, changed or commented out); a failure
    // gives a reason holding `reason`.
    void setValue_data()
    {
        // The changed column lists 1-based line numbers of the result text. An empty list means
        // the request is already met and the text must come back unchanged.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QString>("reason");

        // what is compared with "limit", so any other word, including "weight", asks for a weight.
        // The reason column defaults to empty, which means the request must succeed.
        auto row = [](const char *tag, const QByteArray &text, const char *unitName, const char *what,
                       const char *value, const char *at, const QList<int> &changed, const char *reason = "") {
            QTest::newRow(tag) << text << QString::fromLatin1(unitName) << (QByteArray(what) == "limit")
                               << QString::fromLatin1(value) << QString::fromLatin1(at) << changed
                               << QString::fromLatin1(reason);
        };
        const QByteArray header = "// My AI\r\n\r\n";
        row("explicit line changed in place", header + "weight ARMPW 0.5\r\nweight CORAK 0.5\r\n", "ARMPW", "weight",
            "0.25", "", { 3 });
        row("in place, any letter case", header + "WEIGHT armpw 0.5 # fast\r\n", "ArmPw", "weight", "0.8", "", { 3 });
        row("a plan's line in place", "plan easy\nlimit ARMLAB 1\nplan hard\nlimit ARMLAB 4\n", "ARMLAB", "limit", "2",
            "h", { 4 });
        row("a line of two plans in place", "plan easy\nplan medium hard\nlimit ARMLAB 4\n", "ARMLAB", "limit", "3",
            "mh", { 3 });
        row("each plan's own line",
            "plan easy\nlimit ARMLAB 1\nplan medium\nlimit ARMLAB 2\nplan hard\nlimit ARMLAB 4\n", "ARMLAB", "limit",
            "3", "", { 2, 4, 6 });
        row("a value to a line without one", "limit ARMLAB\n", "ARMLAB", "limit", "2", "", { 1 });
        row("unit not named: with the unit lines", header + "weight ARMPW 0.5\r\nweight KBOT 0.5\r\nplan easy\r\n",
            "CORAK", "weight", "0.3", "", { 4 });
        row("unit not named: above the first lines' heading", "// mine\n\n// kbots\nweight KBOT 0.5\n", "ARMPW",
            "weight", "0.3", "", { 3 });
        row("unit not named: below the header", "// mine\nweight KBOT 0.5\n", "ARMPW", "weight", "0.3", "", { 2 });
        row("unit not named: a limit after the weights", "// mine\nweight ARMPW 0.5\nweight KBOT 0.5\n\nplan easy\n",
            "ARMLAB", "limit", "2", "", { 4 });
        row("unit not named: beside its other line", "weight ARMPW 0.5\nweight CORAK 0.5\nlimit ARMLAB 2\n", "ARMLAB",
            "weight", "0.6", "", { 3 });
        row("unit not named: in its plan block", "weight ARMPW 0.5\nplan easy\nlimit ARMLAB 1\nplan hard\n", "CORLAB",
            "limit", "2", "e", { 4 });
        row("unit not named: one line for two plans", "plan easy\nplan medium hard\nlimit ARMLAB 4\n", "CORLAB",
            "limit", "2", "mh", { 4 });
        row("all three: one line at the top", header + "plan easy\r\nlimit ARMLAB 1\r\nplan hard\r\nlimit ARMLAB 3\r\n",
            "ARMLAB", "limit", "2", "", { 3, 5, 7 });
        row("one difficulty when an all-difficulty line sets it",
            "weight ARMPW 0.5\nplan easy\nlimit ARMLAB 1\nplan medium\nplan hard\n", "ARMPW", "weight", "0.2", "h",
            { 1, 3, 6, 8 });
        row("one difficulty before a line of two plans",
            "plan hard\nlimit CORLAB 1\nplan medium hard\nlimit ARMLAB 4\n", "ARMLAB", "limit", "6", "h", { 3 });
        row("category default after the unit lines", "weight ARMPW 0.5\nweight KBOT 0.5\nplan easy\nplan hard\n",
            "ARMROCK", "weight", "0.8", "e", { 4 });
        row("category default scales the new value", "weight ARMPW 0.5\nweight KBOT 0.5\nplan easy\nplan hard\n",
            "ARMROCK", "weight", "0.3", "h", { 5 });
        row("category default before the unit lines", "weight ALL 0.5\nweight ARMPW 0.5\n", "ARMPW", "weight", "0.3",
            "", { 2 });
        row("a line above a default that zeroes it", "weight ALL 0\nweight ARMPW 0.5\n", "ARMPW", "weight", "0.3", "",
            { 1, 3 });
        // A refusal must name the category line that blocks the value, with its number and quoted
        // text. setValue then also checks that the text came back untouched.
        row("category line makes it impossible", "weight KBOT 0\nplan easy\nlimit ARMLAB 1\nplan hard\n", "ARMPW",
            "weight", "0.5", "e", {}, "line 1 (\"weight KBOT 0\")");
        row("impossible at one difficulty only",
            "plan easy medium\nweight KBOT 0\nplan easy\nlimit ARMLAB 1\nplan hard\n", "ARMPW", "weight", "0.5", "e",
            {}, "line 2 (\"weight KBOT 0\")");
        row("a line before the zero in the block", "plan easy\nweight ALL 0\nplan hard\nweight ARMPW 0.5\n", "ARMPW",
            "weight", "0.3", "e", { 2 });
        // Has no trailing line end, which exercises the rule that the old last line may gain the
        // usual end when a line follows.
        row("file without plan lines: all", "weight ARMPW 0.5\nweight KBOT 0.5", "CORLAB", "limit", "3", "", { 3 });
        row("file without plan lines: one", "weight ARMPW 0.5\nweight KBOT 0.5\n", "CORLAB", "limit", "3", "h",
            { 3, 4, 5 });
        row("file without plan lines and ai_weight", "weight ARMPW 0.5\n", "ARMPW", "limit", "2", "e", { 2, 3, 4 });
        row("a block only for the difficulty without one", "plan easy\nlimit ARMLAB 1\n", "ARMLAB", "limit", "2", "em",
            { 2, 3, 4, 5 });
        row("empty file", "", "CORAK", "weight", "0.5", "", { 1 });
        row("CR LF kept", "// a\r\nweight ARMPW 0.5\r\nplan hard\r\nlimit ARMLAB 1\r\n", "CORAK", "limit", "2", "h",
            { 5 });
        row("LF kept", "// a\nweight ARMPW 0.5\nplan hard\nlimit ARMLAB 1\n", "CORAK", "limit", "2", "h", { 5 });
        // One CR LF against three LF: the new line must end in "\n".
        row("mixed: the usual line end", "// a\r\nweight ARMPW 0.5\nplan hard\nlimit ARMLAB 1\n", "CORAK", "limit", "2",
            "h", { 5 });
        row("no trailing line end", "weight ARMPW 0.5\r\nplan hard\r\nlimit ARMLAB 1", "CORAK", "limit", "2", "h",
            { 4 });
        row("no-op", header + "weight ARMPW 0.5\r\n", "ARMPW", "weight", "0.5", "", {});
        row("no-op by a category line", "weight KBOT 0.5\n", "CORAK", "weight", "0.5", "m", {});
        row("no-op: game default", "// nothing\n", "CORAK", "limit", "-1", "", {});
        // Both "0.7" and "0.695" give the same number through askedValue, so nothing is rewritten.
        row("no-op: another text of the same weight", "weight ARMPW 0.7\n", "ARMPW", "weight", "0.695", "", {});
        row("names not installed stay", "weight XXTANK 0.5\nweight ARMPW 0.5\nlimit XXTANK 2\n", "ARMPW", "limit", "1",
            "", { 3 });
        row("commented-out switches stay", "//weight ARMPW 0.1\nweight ARMPW 0.5\n", "ARMPW", "weight", "0.9", "",
            { 2 });
        row("upper-case keywords", "WEIGHT ARMPW 0.5\nWEIGHT CORAK 0.5\n", "ARMROCK", "weight", "0.4", "", { 3 });
        row("a dead line comes alive", "weight ARMPW 0.5\nplan hard\nweight ARMPW 0.3\n", "ARMPW", "weight", "0.2", "h",
            { 1, 3, 4, 5, 6, 7, 8 });
        row("ai_weight replaced", "// none\n", "ARMSOLAR", "weight", "0.8", "", { 2 });
        // The whole text is one line to linesOf. The editor must refuse it with a reason
        // containing "CR only".
        row("CR-only file", "weight ARMPW 0.5\rplan hard\r", "ARMPW", "weight", "0.2", "", {}, "CR only");
    }

    void setValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, unitName);
        QFETCH(bool, limit);
        QFETCH(QString, value);
        QFETCH(QString, at);
        QFETCH(QList<int>, changed);
        QFETCH(QString, reason);
        // The value is passed as text. setAiValue parses it, and result.target holds the number it
        // settled on.
        const AiValue what = limit ? AiValue::Limit : AiValue::Weight;
        const AiSetResult result = setAiValue(text, units(), { unitName, what, value, difficulties(at) });
        // A refusal must leave result.text byte for byte the input, so a caller can keep showing
        // it.
        if (!reason.isEmpty()) {
            QVERIFY(!result.ok);
            QVERIFY2(result.error.contains(reason), qPrintable(result.error));
            QCOMPARE(result.text, text);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        // The settled number must equal what the same text gives in the checker, so rounding is
        // the checker's rounding.
        QCOMPARE(result.target, askedValue(what, value));
        // ruleBreaks gets result.target, already checked equal to the asked value, so the value
        // rules use the editor's own number.
        const QString broken = ruleBreaks(text, result.text, units(), unitName, what, result.target, difficulties(at));
        QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral("\n") + QString::fromLatin1(result.text)));
        QCOMPARE(result.changedLines, changed);
        QCOMPARE(result.changed, !changed.isEmpty());
        if (changed.isEmpty())
            QCOMPARE(result.text, text);
        // The lines named changed are the ones that differ.
        const QList<Line> lines = linesOf(result.text);
        // value() returns an empty Line past the end, which names nothing, so a changed number
        // beyond the text fails here.
        for (int line : changed)
            QVERIFY(namesUnit(lines.value(line - 1).text, unitName) || isPlanLine(lines.value(line - 1).text));
    }

    // The new lines: keywords in the file's usual case, the unit's name as
    // the file writes it, indented as their neighbours, values a reader
    // knows ("0.3", not "0.300000012").
    void newLines_data()
    {
        // Each row pins the exact bytes of one line, by 1-based number, in the result text,
        // without its line end.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("expected");

        auto row = [](const char *tag, const QByteArray &text, const char *unitName, bool limit, const char *value,
                       const char *at, int line, const QByteArray &expected) {
            QTest::newRow(tag) << text << QString::fromLatin1(unitName) << limit << QString::fromLatin1(value)
                               << QString::fromLatin1(at) << line << expected;
        };
        // Only the number is replaced. The tab, the doubled blanks, the lower-case name and the "#
        // fast" tail stay as typed.
        row("in place keeps the rest", "\tweight  armpw   0.5 # fast\n", "ARMPW", false, "0.25", "", 1,
            "\tweight  armpw   0.25 # fast");
        row("value as typed", "weight ARMPW 0.5\n", "ARMPW", false, "0.123", "", 1, "weight ARMPW 0.123");
        // The check below uses result.target, not askedValue, so these rows pin only the written
        // text. The rules still hold for whatever number was settled on.
        row("a weight above 1 written as 1", "weight ARMPW 0.5\n", "ARMPW", false, "2.5", "", 1, "weight ARMPW 1");
        row("a tiny weight written as 0", "weight ARMPW 0.5\n", "ARMPW", false, "0.001", "", 1, "weight ARMPW 0");
        // After "weight ALL 0.5", the new hard line holds 1.4 rather than 0.7. ruleBreaks then
        // checks that the effective hard weight equals result.target.
        row("0.7 reads as 69", "weight ALL 0.5\nplan hard\n", "ARMPW", false, "0.7", "h", 3, "weight ARMPW 1.4");
        row("upper-case keywords", "WEIGHT ARMPW 0.5\nPLAN hard\nLIMIT ARMLAB 1\n", "CORLAB", true, "2", "h", 4,
            "LIMIT CORLAB 2");
        row("name as the file writes it", "limit armpw 2\n", "ARMPW", false, "0.5", "", 1, "weight armpw 0.5");
        row("names in lower case", "weight armrock 0.5\nweight corak 0.5\n", "ARMPW", false, "0.5", "", 3,
            "weight armpw 0.5");
        row("indented as the block", "plan hard\n\tlimit ARMLAB 1\n", "CORLAB", true, "4", "h", 3, "\tlimit CORLAB 4");
        row("new plan block", "weight ARMPW 0.5\n", "CORLAB", true, "4", "m", 2, "plan medium");
        // Taking the all-difficulty line out of play keeps its text behind "// ", so the old value
        // stays visible.
        row("commented out", "weight ARMPW 0.5\nplan hard\n", "ARMPW", false, "0.2", "h", 1, "// weight ARMPW 0.5");
        row("commented out after the indentation", "\tweight ARMPW 0.5\nplan hard\n", "ARMPW", false, "0.2", "h", 1,
            "\t// weight ARMPW 0.5");
    }

    void newLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, unitName);
        QFETCH(bool, limit);
        QFETCH(QString, value);
        QFETCH(QString, at);
        QFETCH(int, line);
        QFETCH(QByteArray, expected);
        const AiValue what = limit ? AiValue::Limit : AiValue::Weight;
        const AiSetResult result = setAiValue(text, units(), { unitName, what, value, difficulties(at) });
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(linesOf(result.text).value(line - 1).text, expected);
        const QString broken = ruleBreaks(text, result.text, units(), unitName, what, result.target, difficulties(at));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // A line taken out of play that would reach 100 bytes with "// " in
    // front gets "//", and one too long for that is deleted; a value that
    // would take a line to 100 bytes is not written there.
    void longLines_data()
    {
        // bytes is the full length of the one unit line, from its "weight ARMPW 0.5 # " start (19
        // bytes) padded with 'x'.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("removed");
        // 96 plus "// " is 99 bytes; 97 plus "//" is 99. At 98 even "//" would make 100, so the
        // line is deleted.
        QTest::newRow("// fits") << 96 << QStringLiteral("h") << QByteArray("// ") << 0;
        QTest::newRow("// without the blank") << 97 << QStringLiteral("h") << QByteArray("//") << 0;
        QTest::newRow("too long: deleted") << 98 << QStringLiteral("h") << QByteArray() << 1;
        // With all difficulties the line would be edited in place, and "0.25" is one byte longer
        // than "0.5", so 99 would become 100. The line is removed instead.
        QTest::newRow("no value in place to 100 bytes") << 99 << QString() << QByteArray() << 1;
    }

    void longLines()
    {
        QFETCH(int, bytes);
        QFETCH(QString, at);
        QFETCH(QByteArray, prefix);
        QFETCH(int, removed);
        // The line must be long enough that bytes minus 19 is not negative, which all rows meet.
        QByteArray line = "weight ARMPW 0.5 # ";
        line += QByteArray(bytes - line.size(), 'x');
        const QByteArray text = line + "\nplan hard\n";
        const AiSetResult result = setAiValue(
            text, units(), { QStringLiteral("ARMPW"), AiValue::Weight, QStringLiteral("0.25"), difficulties(at) });
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.removedLines, removed);
        const QString broken
            = ruleBreaks(text, result.text, units(), QStringLiteral("ARMPW"), AiValue::Weight, 25, difficulties(at));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        const QList<Line> lines = linesOf(result.text);
        if (removed == 0)
            QCOMPARE(lines.first().text, prefix + line);
        else
            QVERIFY(!result.text.contains("xxx"));
        // Holds for every row, including lines written in place of the removed one.
        for (const Line &l : lines)
            QVERIFY(l.text.size() < 100);
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // The reason is matched as a substring, so each row pins only the key words of the
        // message.
        QTest::newRow("no such unit") << QStringLiteral("ARMPWX") << false << QStringLiteral("0.5")
                                      << QStringLiteral("ARMPWX is no installed unit");
        QTest::newRow("a category") << QStringLiteral("KBOT") << false << QStringLiteral("0.5")
                                    << QStringLiteral("no installed unit");
        QTest::newRow("negative weight") << QStringLiteral("ARMPW") << false << QStringLiteral("-0.5")
                                         << QStringLiteral("0 or more");
        QTest::newRow("comma") << QStringLiteral("ARMPW") << false << QStringLiteral("0,5")
                               << QStringLiteral("decimal number");
        QTest::newRow("limit below -1") << QStringLiteral("ARMPW") << true << QStringLiteral("-2")
                                        << QStringLiteral("-1 or more");
        QTest::newRow("fraction as a limit")
            << QStringLiteral("ARMPW") << true << QStringLiteral("2.5") << QStringLiteral("whole number");
    }

    void badRequests()
    {
        QFETCH(QString, unitName);
        QFETCH(bool, limit);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        const QByteArray text = "weight ARMPW 0.5\n";
        const AiSetResult result = setAiValue(
            text, units(), { unitName, limit ? AiValue::Limit : AiValue::Weight, value, { true, true, true } });
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QCOMPARE(result.text, text);
    }

    // Random files in the community's style and random requests: every
    // success keeps the rules, every failure leaves the text, and most
    // requests succeed.
    void randomEdits()
    {
        // TACTIKO_SEED replays a given run. Otherwise the fixed seed makes every run of the suite
        // draw the same 1500 files.
        const quint32 seed = qEnvironmentVariableIsSet("TACTIKO_SEED")
            ? quint32(qEnvironmentVariableIntValue("TACTIKO_SEED"))
            : 20240531u;
        QRandomGenerator random(seed);
        const QList<GameUnit> table = units();
        const QList<const char *> weights
            = { "0", "0.1", "0.25", "0.3", "0.5", "0.7", "0.75", "0.9", "1", "0.05", "2" };
        const int runs = 1500;
        int succeeded = 0;
        int unchanged = 0;
        QStringList failures;
        for (int run = 0; run < runs; ++run) {
            const QByteArray text = randomFile(random);
            const GameUnit &target = table.at(random.bounded(int(table.size())));
            // One request in four spells the name in lower case, which must still match the table
            // and the file's lines.
            const QString unitName = random.bounded(4) == 0 ? target.name.toLower() : target.name;
            const AiValue what = random.bounded(2) ? AiValue::Weight : AiValue::Limit;
            QString value;
            if (what == AiValue::Weight) {
                // One weight in three is "0." and two random digits, "0.00" to "0.99". The rest
                // come from a list that includes 0, values above 1 and 0.05.
                value = random.bounded(3) == 0
                    ? QStringLiteral("0.%1").arg(random.bounded(100), 2, 10, QLatin1Char('0'))
                    : QString::fromLatin1(weights.at(random.bounded(int(weights.size()))));
            } else {
                // Limits from -1 to 10, all in the accepted range, so refusals come from the file,
                // not the request.
                value = QString::number(random.bounded(12) - 1);
            }
            DifficultySet set {};
            // Redraws until at least one difficulty is chosen, since an empty set would ask for
            // nothing. Each pass picks each difficulty with even odds.
            while (std::none_of(set.begin(), set.end(), [](bool d) { return d; })) {
                for (bool &d : set)
                    d = random.bounded(2) == 0;
            }
            const AiSetResult result = setAiValue(text, table, { unitName, what, value, set });
            // The request is rebuilt in the rows' own form, unit, keyword, value, letters and
            // text, so a failure can be turned into a fixed row.
            const QString request
                = QStringLiteral("%1 %2 %3 at %4%5%6 in:\n%7")
                      .arg(unitName, what == AiValue::Weight ? QStringLiteral("weight") : QStringLiteral("limit"),
                          value, set[0] ? QStringLiteral("e") : QString(), set[1] ? QStringLiteral("m") : QString(),
                          set[2] ? QStringLiteral("h") : QString(), QString::fromLatin1(text));
            // A refusal must leave the text and give a reason. It counts against the success rate
            // but fails no check.
            if (!result.ok) {
                QCOMPARE(result.text, text);
                QVERIFY2(!result.error.isEmpty(), qPrintable(request));
                failures.append(result.error);
                if (qEnvironmentVariableIsSet("TACTIKO_SHOW_FAILURES"))
                    qInfo("%s\n-> %s\n", qPrintable(request), qPrintable(result.error));
                continue;
            }
            ++succeeded;
            QCOMPARE(result.target, askedValue(what, value));
            const QString broken = ruleBreaks(text, result.text, table, unitName, what, result.target, set);
            QVERIFY2(broken.isEmpty(),
                qPrintable(broken + QStringLiteral("\nrequest: ") + request + QStringLiteral("\nresult:\n")
                    + QString::fromLatin1(result.text)));
            // A success that reports no change must return the very same bytes.
            if (!result.changed) {
                ++unchanged;
                QCOMPARE(result.text, text);
            }
        }
        const double rate = double(succeeded) / runs;
        qInfo("%d of %d random edits succeeded (%.1f%%), %d of them already so; seed %u", succeeded, runs, rate * 100,
            unchanged, seed);
        // The reasons, line numbers and names left out.
        static const QRegularExpression details(
            QStringLiteral("line \\d+ \\(\"[^\"]*\"\\)|of \\S+ to 0 at \\w+|gives -?\\d+"));
        QMap<QString, int> reasons;
        for (const QString &failure : std::as_const(failures))
            ++reasons[QString(failure).replace(details, QStringLiteral("..."))];
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            qInfo("  %d times: %s", it.value(), qPrintable(it.key()));
        // At least 1350 of 1500 requests must succeed.
        QVERIFY(rate >= 0.9);
    }

    // The document: rows of the units with the source of each value, names
    // not installed, and edits that replace its text.
    void document()
    {
        const QByteArray text = "weight ARMPW 0.5\nweight KBOT 0.5\nweight XXTANK 0.3\nplan hard\nlimit XXTANK 2\n"
                                "limit ARMLAB 3\n";
        AiTextDocument doc(text, units());
        QList<AiUnitRow> rows = doc.rows();
        // One row per installed unit, plus one for XXTANK, which the file names but the table
        // lacks; it comes last.
        QCOMPARE(rows.size(), units().size() + 1);
        const AiUnitRow &armpw = rows.at(0);
        QCOMPARE(armpw.name, QStringLiteral("ARMPW"));
        // A cell holds the value, where it comes from, and the 1-based source line, with 0 when no
        // line gives it.
        QCOMPARE(armpw.weight[0], (AiValueCell { 50, AiValueSource::UnitLine, 1 }));
        QCOMPARE(armpw.limit[2], (AiValueCell { -1, AiValueSource::Default, 0 }));
        QCOMPARE(armpw.lines, QList<int> { 1 });
        const AiUnitRow &armrock = rows.at(1);
        // ARMROCK's weight comes from the KBOT line. lines lists only lines naming the unit, so it
        // is empty.
        QCOMPARE(armrock.weight[1], (AiValueCell { 50, AiValueSource::CategoryLine, 2 }));
        QVERIFY(armrock.lines.isEmpty());
        const AiUnitRow &armlab = rows.at(3);
        QCOMPARE(armlab.limit[0], (AiValueCell { -1, AiValueSource::Default, 0 }));
        QCOMPARE(armlab.limit[2], (AiValueCell { 3, AiValueSource::UnitLine, 6 }));
        const AiUnitRow &armsolar = rows.at(6);
        // The file ends in the hard plan: ai_weight= runs there only.
        QCOMPARE(armsolar.weight[2], (AiValueCell { 50, AiValueSource::UnitFile, 0 }));
        QCOMPARE(armsolar.weight[0], (AiValueCell { 100, AiValueSource::Default, 0 }));
        const AiUnitRow &xxtank = rows.last();
        QCOMPARE(xxtank.name, QStringLiteral("XXTANK"));
        QVERIFY(!xxtank.installed);
        QCOMPARE(xxtank.weight[0], (AiValueCell { 30, AiValueSource::UnitLine, 3 }));
        QCOMPARE(xxtank.limit[0], (AiValueCell { -1, AiValueSource::Default, 0 }));
        QCOMPARE(xxtank.limit[2], (AiValueCell { 2, AiValueSource::UnitLine, 5 }));
        QCOMPARE(xxtank.lines, (QList<int> { 3, 5 }));

        const AiSetResult result
            = doc.apply({ QStringLiteral("armrock"), AiValue::Weight, QStringLiteral("0.2"), { true, true, true } });
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(doc.text(), result.text);
        rows = doc.rows();
        // Rows are re-read after apply: the weight now comes from ARMROCK's own new line instead
        // of KBOT.
        QCOMPARE(rows.at(1).weight[1].value, 20);
        QCOMPARE(rows.at(1).weight[1].source, AiValueSource::UnitLine);
        QCOMPARE(doc.check().unit(QStringLiteral("ARMROCK"))->values[0].weight, 20);
        // A refusal leaves the text.
        const QByteArray before = doc.text();
        // "x" is no number, so apply refuses it.
        QVERIFY(
            !doc.apply({ QStringLiteral("ARMROCK"), AiValue::Weight, QStringLiteral("x"), { true, true, true } }).ok);
        QCOMPARE(doc.text(), before);
        // setText rebuilds the rows from the given text, so the category line is the source again.
        doc.setText(text);
        QCOMPARE(doc.rows().at(1).weight[1].source, AiValueSource::CategoryLine);
    }
};

// Runs the test class without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAiTextEdit)
#include "tst_aitextedit.moc"
