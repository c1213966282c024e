// SPDX-License-Identifier: GPL-3.0-or-later
// The "profile" command: the profile commands of the window, without their
// questions.
#include "command.h"
#include "common/settings.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"

namespace Tactiko::Cli {

int profileCommand(Context &c)
{
    // The first argument picks the action and the rest are its operands; with no arguments the
    // verb is empty, matches no branch and ends at the usage message at the bottom.
    const QString verb = c.args.value(0);
    const QStringList rest = c.args.mid(1);
    QString error;
    // The window's commands set "showload" to "0" for their restart; here no
    // restart follows, and the next start of the editor is an ordinary one.
    auto result = [&](bool ok) {
        // Every action passed through result sets "showload" to "1", whether the action succeeded
        // or not. When the action succeeded but the setting cannot be written, the command fails
        // with the setting's error. When the action already failed, its own error is kept and a
        // settings failure is ignored.
        QString settingError;
        if (!Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"), &settingError) && ok) {
            ok = false;
            error = settingError;
        }
        return ok ? int(Success) : c.fail(error);
    };
    // Operand counts must match exactly: "profile add" with no name, or with two names, prints the
    // usage line for that verb and returns UsageError without running the action.
    auto needs = [&](int count, const char *usage) {
        if (rest.size() == count)
            return true;
        c.usage(QStringLiteral("use 'profile %1'.").arg(QLatin1String(usage)));
        return false;
    };

    // Listing only reads, so it returns Success directly and leaves "showload" untouched.
    if (verb == QLatin1String("list")) {
        if (!needs(0, "list"))
            return UsageError;
        const QString current = ProfileActions::currentProfile();
        const QStringList names = ProfileStore(c.data).names();
        for (const QString &name : names)
            c.out << (name == current ? "* " : "  ") << name << Qt::endl;
        return Success;
    }
    if (verb == QLatin1String("save")) {
        if (!needs(0, "save"))
            return UsageError;
        return result(ProfileActions::saveCurrent(c.data, &error));
    }
    if (verb == QLatin1String("add")) {
        if (!needs(1, "add NAME"))
            return UsageError;
        return result(ProfileActions::add(c.data, rest[0], &error));
    }
    if (verb == QLatin1String("load")) {
        if (!needs(1, "load NAME"))
            return UsageError;
        // As the profile drop-down: the loaded profile becomes the current one.
        const QString reason = ProfileStore::invalidNameReason(rest[0]);
        // A name the store rejects fails before any file is searched, with the store's reason in
        // the message.
        if (!reason.isEmpty())
            return c.fail(QStringLiteral("Cannot load the profile \"%1\": %2.").arg(rest[0], reason));
        // Names match without regard to case; an exact match wins.
        const QStringList files = ProfileStore(c.data).files();
        // Both passes run over the same files, and the case-sensitive pass runs first. With files
        // named "Alpha" and "ALPHA", "load Alpha" therefore takes the first. Only when no exact
        // match exists does the second pass accept any case, taking the first match in the store's
        // order.
        for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
            for (const QString &file : files) {
                if (ProfileStore::nameOfFile(file).compare(rest[0], cs) == 0)
                    return result(ProfileActions::loadListed(c.data, file, &error));
            }
        }
        // When no file matches, the command fails without going through result, so "showload" is
        // not written.
        return c.fail(QStringLiteral("There is no profile \"%1\".").arg(rest[0]));
    }
    if (verb == QLatin1String("delete")) {
        if (!needs(1, "delete NAME"))
            return UsageError;
        return result(ProfileActions::remove(c.data, rest[0], &error));
    }
    if (verb == QLatin1String("new")) {
        if (!needs(0, "new"))
            return UsageError;
        return result(ProfileActions::createNewAI(c.data, &error));
    }
    if (verb == QLatin1String("export")) {
        if (!needs(1, "export FILE"))
            return UsageError;
        return result(ProfileActions::exportExchangeFile(c.data, rest[0], &error));
    }
    if (verb == QLatin1String("import")) {
        if (!needs(1, "import FILE"))
            return UsageError;
        return result(ProfileActions::importExchangeFile(c.data, rest[0], &error));
    }
    // Any verb not handled above lands here, including an empty one.
    return c.usage(QStringLiteral("use 'profile list|save|add NAME|load NAME|delete NAME|new|export FILE|import FILE'."));
}

} // namespace Tactiko::Cli
