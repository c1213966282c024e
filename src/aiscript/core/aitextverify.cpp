// SPDX-License-Identifier: GPL-3.0-or-later
// The edit's attempts, each read back with the game-check model: a result
// stands only when the model gives every unit the values asked for and kept.
#include "aitextedit_p.h"

#include <QHash>

namespace Tactiko::AiTextEditing {

template <typename Build> std::optional<TextLines> Editor::attempt(Build build)
{
    TextLines text = m_original;
    if (!build(text))
        return std::nullopt;
    tidy(text);
    if (!judge(m_before, text.render(), text))
        return std::nullopt;
    return text;
}

// The edited text, or nothing with the reasons recorded.
std::optional<TextLines> Editor::run()
{
    bool all = true;
    for (bool chosen : m_chosen)
        all = all && chosen;
    // Values in place on the lines that already decide them.
    if (auto edited = attempt([this](TextLines &t) { return settle(t, false); }))
        return edited;
    if (all) {
        // One line for all three, near the unit's other lines or at the top.
        for (int at : globalPositions(m_originalReading)) {
            auto edited = attempt([this, at](TextLines &t) { return insertGlobal(t, at) && settle(t, true); });
            if (edited)
                return edited;
        }
    }
    // Blocks added at the end switch difficulties off for what follows the
    // file, the units' ai_weight=: where units have one, a last plan line
    // gives the difficulties back.
    const bool aiWeights = aiWeightsRun();
    for (const bool restore : { aiWeights, !aiWeights }) {
        m_restoreEnd = restore;
        if (auto edited = attempt([this](TextLines &t) { return settle(t, true); }))
            return edited;
        if (!aiWeights)
            break;
    }
    return std::nullopt;
}

// Checks a result with the model; records why not.
bool Editor::judge(const GameCheck &before, const QString &text, const TextLines &lines)
{
    for (const TextLines::Line &line : lines.lines) {
        if (line.changed && line.text.size() > kMaxLineBytes) {
            m_checkReason = QStringLiteral("a line would reach %1 bytes.").arg(line.text.size());
            return false;
        }
    }
    const GameCheck after = checkAiText(text, m_units);
    for (qsizetype u = 0; u < m_units.size(); ++u) {
        const UnitEffect &was = before.units.at(u);
        const UnitEffect &now = after.units.at(u);
        const bool isUnit = unitKey(was.name) == m_key;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            const bool asked = isUnit && m_chosen[d];
            const int wantWeight = asked && m_what == AiValue::Weight ? m_target : was.values[d].weight;
            const int wantLimit = asked && m_what == AiValue::Limit ? m_target : was.values[d].limit;
            if (now.values[d].weight != wantWeight || now.values[d].limit != wantLimit) {
                const bool weight = now.values[d].weight != wantWeight;
                m_checkReason = QStringLiteral("the change would give %1 the %2 %3 at %4 instead of %5.")
                                    .arg(was.name, weight ? QStringLiteral("weight") : QStringLiteral("limit"))
                                    .arg(weight ? now.values[d].weight : now.values[d].limit)
                                    .arg(gameDifficultyName(d))
                                    .arg(weight ? wantWeight : wantLimit);
                return false;
            }
        }
    }
    QHash<QString, int> serious;
    for (const GameFinding &f : before.findings) {
        if (f.severity == GameSeverity::Crash || f.severity == GameSeverity::Misdirect)
            ++serious[gameFindingKindName(f.kind) + f.text];
    }
    for (const GameFinding &f : after.findings) {
        if (f.severity != GameSeverity::Crash && f.severity != GameSeverity::Misdirect)
            continue;
        if (--serious[gameFindingKindName(f.kind) + f.text] < 0) {
            m_checkReason = QStringLiteral("the change would add a finding: %1").arg(f.text);
            return false;
        }
    }
    return true;
}

QString Editor::reason() const
{
    if (!m_zeroReason.isEmpty())
        return m_zeroReason;
    if (!m_lengthReason.isEmpty())
        return m_lengthReason;
    if (!m_checkReason.isEmpty())
        return m_checkReason;
    return QStringLiteral("no change of the lines naming %1 gives it %2 %3 at %4 and keeps every other value.")
        .arg(m_unit.name, what())
        .arg(m_target)
        .arg(difficultyList(m_chosen));
}

} // namespace Tactiko::AiTextEditing
