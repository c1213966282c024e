// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;
class QString;

namespace TestSupport {

/// The set-up every window test shares, so that no test sees what an earlier
/// one left behind. Call each function from the test slot of the same name;
/// a test's own steps come after init() and before cleanup().
namespace WindowTest {

    /// Once per test program: the per-user folders are the test's own (Qt's test
    /// mode), and message boxes and file dialogs answer from their queues instead
    /// of showing.
    void initTestCase();

    /// Before every test: both settings stores are gone, the unit database cache
    /// is empty, and message boxes and file dialogs are in test mode with empty
    /// queues and logs (a test may have turned a mode off, or left answers
    /// queued).
    void init();

    /// After every test: ends every timer armed through testScope(), so that none
    /// fires into the next test; a dialog still awaited by whenModal is named in
    /// a warning.
    void cleanup();

} // namespace WindowTest

/// The context object for the timers a test arms; WindowTest::cleanup()
/// deletes it, which cancels them. Made anew on first use.
QObject *testScope();

/// Book-keeping of whenModal: a dialog of the named class is awaited, or has
/// come up (or was given up on).
void noteAwaitedDialog(const QString &className);
void noteDialogServed(const QString &className);

} // namespace TestSupport
