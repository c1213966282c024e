// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/core/aiscriptwriter.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittile.h"
#include "exchange/core/textaiimport.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace Tactiko;
using TestSupport::unitFileText;
using TestSupport::writeFile;

class TestCategoryView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
    UnitTable m_table;
    std::unique_ptr<CategoryView> m_view;

    // A unit of race ARM, category KBOT; with a picture unless told otherwise.
    void addUnit(const QString &name, bool picture = true, const QString &category = QStringLiteral("KBOT"),
        const QString &shownName = QString())
    {
        writeFile(m_data.unitsDir() + QLatin1Char('/') + name + QStringLiteral(".fbi"),
            unitFileText(name, shownName.isEmpty() ? name.toLower() : shownName, QStringLiteral("ARM"), category,
                QStringLiteral("About ") + name));
        if (picture) {
            QImage image(96, 96, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            // The bitmap's name differs in case from the unit file's.
            QDir().mkpath(m_data.convertedPicsDir());
            QVERIFY(image.save(
                m_data.convertedPicsDir() + QLatin1Char('/') + name.toLower() + QStringLiteral(".BMP"), "BMP"));
        }
    }
    QString stored(const QString &unit, const QString &key)
    {
        return Ini::read(m_data.unitInfoPath(), unit + QLatin1Char(';'), key);
    }
    int open(const TileSettings &settings = TileSettings(), const QString &category = QStringLiteral("KBOT"))
    {
        QString error;
        if (!buildUnitTable(m_data, m_table, {}, &error))
            qWarning("%s", qPrintable(error));
        return show(settings, category);
    }
    // Shows a category of the table as it is.
    int show(const TileSettings &settings = TileSettings(), const QString &category = QStringLiteral("KBOT"))
    {
        m_view = std::make_unique<CategoryView>(m_table, m_data);
        m_view->setSettings(settings);
        m_view->setCategoryTitle(category);
        m_view->resize(500, 600);
        const int n = m_view->chooseCategory(QStringLiteral("ARM"), category);
        m_view->show();
        return n;
    }
    UnitTile *tile(int i) { return m_view->tile(i); }
    // Units ARMU00 .. ARMU(n-1) of one category, each with stored values of
    // its own: weight i, limit i mod 50, Don't Build every third, not
    // included every fifth.
    void addNumberedUnits(int n)
    {
        QByteArray info;
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("ARMU%1").arg(i, 2, 10, QLatin1Char('0'));
            addUnit(name);
            info += "[" + name.toLatin1() + ";]\r\nWeight=" + QByteArray::number(i)
                + "\r\nLimit=" + QByteArray::number(i % 50) + "\r\nBuildMe=" + (i % 3 == 0 ? "0" : "1")
                + "\r\nIncludeMe=" + (i % 5 == 0 ? "0" : "1") + "\r\n";
        }
        writeFile(m_data.unitInfoPath(), info);
    }
    int tileWidgets() const { return int(m_view->findChildren<UnitTile *>().size()); }
    void scrollToEnd() { m_view->scrollBar()->setValue(m_view->scrollBar()->maximum()); }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init()
    {
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        m_data = DataFolder(m_dir->path());
        m_table.clear();
    }
    void cleanup()
    {
        m_view.reset();
        TestSupport::WindowTest::cleanup();
    }

    void weightDragStoresEveryPosition()
    {
        addUnit("ARMPW");
        QCOMPARE(open(), 1);
        UnitTile *t = tile(0);
        QCOMPARE(t->sldUnitWeight->maximum(), 100);
        QCOMPARE(t->sldUnitLimit->maximum(), 50);
        for (int step = 1; step <= 57; ++step) {
            t->sldUnitWeight->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(stored("ARMPW", "Weight"), QString::number(step));
        }
        QCOMPARE(m_table[0].Weight, QStringLiteral("57"));
        QCOMPARE(t->txtunitinfo->text(), QStringLiteral("ARMPW\r\nWeight: 5.7\r\n(game reads 1)\r\nLimit: 0"));

        t->sldUnitLimit->setValue(12);
        QCOMPARE(stored("ARMPW", "Limit"), QStringLiteral("12"));
        QCOMPARE(m_table[0].Limit, QStringLiteral("12"));
        QCOMPARE(t->txtunitinfo->text(), QStringLiteral("ARMPW\r\nWeight: 5.7\r\n(game reads 1)\r\nLimit: 12"));
        QVERIFY(t->txtunitinfo->toolTip().contains(QStringLiteral("above 1 as 1")));
    }

    void buildAndDontBuild()
    {
        addUnit("ARMPW");
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=30\r\nLimit=4\r\n");
        open();
        UnitTile *t = tile(0);
        QVERIFY(t->cirBuild->isHidden());
        t->chkDontBuildThisUnit->click();
        QCOMPARE(stored("ARMPW", "BuildMe"), QStringLiteral("0"));
        QCOMPARE(m_table[0].BuildMe, 0);
        QVERIFY(!t->cirBuild->isHidden() && !t->lnBuild->isHidden());
        QVERIFY(!t->chkBuildThisUnit->isChecked());
        QCOMPARE(stored("ARMPW", "Weight"), QStringLiteral("30"));
        QCOMPARE(stored("ARMPW", "Limit"), QStringLiteral("4"));
        t->chkBuildThisUnit->click();
        QCOMPARE(stored("ARMPW", "BuildMe"), QStringLiteral("1"));
        QVERIFY(t->cirBuild->isHidden() && t->lnBuild->isHidden());
    }

    void includeToggle()
    {
        addUnit("ARMPW");
        open();
        UnitTile *t = tile(0);
        t->chkDontBuildThisUnit->click();
        t->chkLimit->click(); // exclude
        QCOMPARE(stored("ARMPW", "IncludeMe"), QStringLiteral("0"));
        QCOMPARE(m_table[0].IncludeMe, 0);
        QCOMPARE(t->chkLimit->text(), QStringLiteral("This unit is not included"));
        for (QWidget *w : { (QWidget *)t->sldUnitLimit, (QWidget *)t->sldUnitWeight, (QWidget *)t->chkBuildThisUnit,
                 (QWidget *)t->chkDontBuildThisUnit, (QWidget *)t->txtunitinfo })
            QVERIFY(!w->isEnabled());
        QVERIFY(!t->shpinclude->isHidden());
        QVERIFY(t->cirBuild->isHidden() && t->lnBuild->isHidden()); // hidden even with Don't Build
        QVERIFY(t->captionGrey());
        QCOMPARE(stored("ARMPW", "BuildMe"), QStringLiteral("0")); // unchanged

        t->chkLimit->click(); // include again
        QCOMPARE(stored("ARMPW", "IncludeMe"), QStringLiteral("1"));
        QVERIFY(t->shpinclude->isHidden());
        QVERIFY(!t->cirBuild->isHidden()); // Don't Build is still selected
        QVERIFY(t->chkBuildThisUnit->isEnabled());

        // A double-click on the picture toggles like the check box.
        QTest::mouseDClick(t->picUnit, Qt::LeftButton);
        QCOMPARE(stored("ARMPW", "IncludeMe"), QStringLiteral("0"));
        QVERIFY(!t->chkLimit->isChecked());
    }

    void unitWithoutPicture_data()
    {
        QTest::addColumn<int>("override");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("includeMe");
        // Locked, the unit counts as not included without anything written.
        QTest::newRow("locked") << 0 << false << "1";
        QTest::newRow("unlocked") << 1 << true << "1";
    }

    void unitWithoutPicture()
    {
        QFETCH(int, override);
        QFETCH(bool, enabled);
        QFETCH(QString, includeMe);
        addUnit("ARMNOPIC", false);
        TileSettings settings;
        settings.overrideLock = override;
        QString error;
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        const QByteArray before = TestSupport::readFile(m_data.unitInfoPath());
        show(settings);
        QCOMPARE(TestSupport::readFile(m_data.unitInfoPath()), before);
        UnitTile *t = tile(0);
        QCOMPARE(t->chkLimit->isChecked(), enabled);
        QCOMPARE(t->picUnit->isEnabled(), enabled);
        QCOMPARE(t->chkLimit->isEnabled(), enabled);
        QCOMPARE(t->sldUnitWeight->isEnabled(), enabled);
        QCOMPARE(t->chkBuildThisUnit->isEnabled(), enabled);
        QCOMPARE(t->shpinclude->isHidden(), enabled);
        QCOMPARE(t->captionGrey(), !enabled);
        QCOMPARE(stored("ARMNOPIC", "IncludeMe"), includeMe);
        // A locked picture takes no double-click; an unlocked one toggles.
        QTest::mouseDClick(t->picUnit, Qt::LeftButton);
        QCOMPARE(stored("ARMNOPIC", "IncludeMe"), enabled ? QStringLiteral("0") : includeMe);
    }

    // Filling the tiles stores back exactly what was read: an imported 0.95
    // (stored 9.5) keeps its value while its slider shows the nearest
    // position, on either scale, and the file stays byte for byte. Only a
    // move by the user writes.
    void fillingTilesChangesNothingStored_data()
    {
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<int>("positionA");
        QTest::addColumn<int>("positionB");
        QTest::addColumn<QString>("afterMove");
        QTest::newRow("tenths") << false << 10 << 2 << "11";
        QTest::newRow("hundredths") << true << 95 << 15 << "9.6";
    }

    void fillingTilesChangesNothingStored()
    {
        QFETCH(bool, hundredths);
        QFETCH(int, positionA);
        QFETCH(int, positionB);
        QFETCH(QString, afterMove);
        addUnit("ARMA");
        addUnit("ARMB");
        addUnit("ARMC");
        const QString aiFile = m_dir->filePath(QStringLiteral("imported.txt"));
        writeFile(aiFile, "weight ARMA 0.95\r\nweight ARMB 0.15\r\nweight ARMC 0\r\n");
        QString error;
        QVERIFY2(importTextAi(m_data, aiFile, nullptr, &error), qPrintable(error));
        // As the restart after the import: the table is built (and the
        // missing limits written), then the category is shown.
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        // Values the sliders cannot show, written by hand.
        QVERIFY(
            Ini::write(m_data.unitInfoPath(), QStringLiteral("ARMC;"), QStringLiteral("Limit"), QStringLiteral("2.5")));
        QVERIFY(Ini::write(
            m_data.unitInfoPath(), QStringLiteral("ARMC;"), QStringLiteral("BuildMe"), QStringLiteral("1.0")));
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        const QByteArray before = TestSupport::readFile(m_data.unitInfoPath());
        QCOMPARE(m_table[0].Weight, QStringLiteral("9.5"));
        QCOMPARE(m_table[1].Weight, QStringLiteral("1.5"));

        TileSettings settings;
        settings.weightHundredths = hundredths;
        QCOMPARE(show(settings), 3);
        QCOMPARE(TestSupport::readFile(m_data.unitInfoPath()), before);
        QCOMPARE(m_table[0].Weight, QStringLiteral("9.5"));
        QCOMPARE(m_table[1].Weight, QStringLiteral("1.5"));
        QCOMPARE(tile(0)->sldUnitWeight->value(), positionA);
        QCOMPARE(tile(1)->sldUnitWeight->value(), positionB);
        QCOMPARE(tile(2)->sldUnitLimit->value(), 3);
        QCOMPARE(tile(0)->txtunitinfo->text(), QStringLiteral("ARMA\r\n\r\nWeight: 0.95\r\nLimit: 0"));
        QCOMPARE(tile(1)->txtunitinfo->text(), QStringLiteral("ARMB\r\n\r\nWeight: 0.15\r\nLimit: 0"));
        QCOMPARE(tile(2)->txtunitinfo->text(), QStringLiteral("ARMC\r\n\r\nWeight: 0\r\nLimit: 2.5"));

        // Shown again, the first tile reused: still nothing written.
        m_view->chooseCategory(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        m_view->syncFirstTileBuild();
        QCOMPARE(TestSupport::readFile(m_data.unitInfoPath()), before);

        // The user's move stores the slider's value.
        tile(0)->sldUnitWeight->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(stored("ARMA", "Weight"), afterMove);
        QCOMPARE(m_table[0].Weight, afterMove);
    }

    // A unit without a picture counts as not included from the start, shown
    // or not: the export is the same before and after its category is shown.
    // Unlocked, it is included (and showing it stores that).
    void exportDoesNotDependOnWhatWasShown_data()
    {
        QTest::addColumn<int>("override");
        QTest::addColumn<bool>("exported");
        QTest::newRow("locked") << 0 << false;
        QTest::newRow("unlocked") << 1 << true;
    }

    void exportDoesNotDependOnWhatWasShown()
    {
        QFETCH(int, override);
        QFETCH(bool, exported);
        addUnit("ARMA");
        addUnit("ARMNOPIC", false);
        QString error;
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        auto exportText = [&] {
            UnitTable table = m_table;
            QStringList categories;
            AIScriptWriter writer(table, { QStringLiteral("ARM") }, categories);
            ExportOptions options;
            options.easy = true;
            options.unlockUnitsWithoutPicture = override != 0;
            options.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
            return writer.generateAiText(options);
        };
        const QString before = exportText();
        TileSettings settings;
        settings.overrideLock = override;
        show(settings);
        QCOMPARE(exportText(), before);
        QVERIFY(before.contains(QStringLiteral("weight ARMA ")));
        QCOMPARE(before.contains(QStringLiteral("ARMNOPIC")), exported);
        QCOMPARE(stored("ARMNOPIC", "IncludeMe"), QStringLiteral("1"));
        QCOMPARE(countsAsIncluded(m_table[1], override != 0), exported);
    }

    // A caption too long for its tile is cut at its end, so that its start
    // shows; the whole name stays in the hover texts and the tooltip.
    void longCaptionIsElidedAtItsEnd()
    {
        const QString name = QStringLiteral("Heavy Amphibious Long Range Plasma Artillery Kbot");
        addUnit("ARMLONG", true, QStringLiteral("KBOT"), name);
        addUnit("ARMPW");
        open();
        UnitTile *t = tile(0);
        QCOMPARE(t->caption(), name);
        QVERIFY(t->captionElided());
        const QString title = t->title();
        QVERIFY2(title.endsWith(QChar(0x2026)), qPrintable(title));
        QVERIFY(name.startsWith(title.chopped(1)));
        for (bool bold : { false, true }) {
            QFont font = t->font();
            font.setBold(bold);
            QVERIFY(QFontMetrics(font).horizontalAdvance(title) <= t->width() - 16);
        }
        QVERIFY(t->toolTip().startsWith(name + QLatin1Char('\n')));
        QSignalSpy header(m_view.get(), &CategoryView::headerChanged);
        m_view->hoverTile(0);
        QCOMPARE(header.last().at(0).toString(), QStringLiteral("KBOT - ") + name + QStringLiteral(" (About ARMLONG)"));
        // A caption that fits is shown whole.
        QVERIFY(!tile(1)->captionElided());
        QCOMPARE(tile(1)->title(), QStringLiteral("armpw"));
    }

    void overrideIncludesExcludedUnitsAgain()
    {
        addUnit("ARMPW");
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nIncludeMe=0\r\n");
        TileSettings settings;
        settings.overrideLock = 1;
        open(settings);
        QVERIFY(tile(0)->chkLimit->isChecked());
        QCOMPARE(stored("ARMPW", "IncludeMe"), QStringLiteral("1"));
    }

    void sliderMaximaAndStoredValues()
    {
        addUnit("ARMPW");
        addUnit("ARMBIG");
        writeFile(m_data.unitInfoPath(), "[ARMBIG;]\r\nWeight=\r\nLimit=80\r\n");
        TileSettings settings;
        settings.weightMax = 30;
        open(settings);
        UnitTile *big = tile(0);
        QCOMPARE(big->unitName, QStringLiteral("ARMBIG;"));
        QCOMPARE(m_table[0].Weight, QStringLiteral("0"));
        QCOMPARE(big->sldUnitWeight->maximum(), 30);
        // A stored limit above the maximum is kept and shown, not cut down.
        QCOMPARE(big->sldUnitLimit->value(), 80);
        QCOMPARE(stored("ARMBIG", "Limit"), QStringLiteral("80"));
        QCOMPARE(tile(1)->sldUnitLimit->maximum(), 50);
    }

    // A huge stored weight (an import takes any float): the slider widens to
    // show it, with a bounded number of ticks, and nothing is written.
    void hugeStoredWeight()
    {
        addUnit("ARMBIG");
        writeFile(m_data.unitInfoPath(), "[ARMBIG;]\r\nWeight=1e30\r\n");
        open();
        UnitTile *t = tile(0);
        QCOMPARE(t->sldUnitWeight->value(), 1000000000);
        QVERIFY(t->sldUnitWeight->maximum() / t->sldUnitWeight->tickInterval() <= 10);
        QVERIFY(!t->grab().isNull()); // painted in no time
        QCOMPARE(stored("ARMBIG", "Weight"), QStringLiteral("1e30"));
        QVERIFY(t->txtunitinfo->text().contains(QStringLiteral("(game reads 1)")));
    }

    void layoutAndScrolling()
    {
        for (int i = 0; i < 5; ++i)
            addUnit(QStringLiteral("ARMU%1").arg(i));
        QCOMPARE(open(), 5);
        m_view->resize(500, 400);
        m_view->layoutTiles();
        QCOMPARE(tile(0)->pos(), QPoint(10, 10));
        QCOMPARE(tile(1)->pos(), QPoint(213, 10));
        QCOMPARE(tile(2)->pos(), QPoint(10, 261));
        QCOMPARE(tile(4)->pos(), QPoint(10, 512));
        QCOMPARE(m_view->surface()->height(), 2 * 251 + 18 + 241);
        QScrollBar *bar = m_view->scrollBar();
        QVERIFY(bar->isEnabled());
        QCOMPARE(bar->maximum(), 761 - 400);
        QCOMPARE(bar->singleStep(), 251);
        bar->setValue(100);
        QCOMPARE(m_view->surface()->y(), -100);

        m_view->resize(500, 900); // everything fits
        m_view->layoutTiles();
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isEnabled());
    }

    // Narrower than one tile: a sideways scroll bar reaches the whole tile.
    void narrowViewScrollsSideways()
    {
        for (int i = 0; i < 3; ++i)
            addUnit(QStringLiteral("ARMU%1").arg(i));
        QCOMPARE(open(), 3);
        m_view->resize(150, 400);
        m_view->layoutTiles();
        QScrollBar *sideways = m_view->horizontalScrollBar();
        QVERIFY(sideways->isVisible());
        const int viewport = 150 - m_view->scrollBar()->width();
        // The tile's right edge: 6 + 10 + 193, and a 10 px margin.
        QCOMPARE(sideways->maximum(), 219 - viewport);
        sideways->setValue(sideways->maximum());
        const int right = m_view->surface()->x() + tile(0)->x() + tile(0)->width();
        QVERIFY2(right <= viewport, qPrintable(QString::number(right)));
        QCOMPARE(sideways->y() + sideways->height(), 400);

        m_view->resize(500, 400); // room for the tiles again
        m_view->layoutTiles();
        QVERIFY(!sideways->isVisible());
        QCOMPARE(m_view->surface()->x(), 6);
    }

    // The scroll bar is disabled only when the tiles take less height than
    // the viewport: a range of exactly 0 leaves it enabled.
    void scrollBarAtRangeZero_data()
    {
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("enabled");
        // Five tiles in two columns: 2 x 251 + 18 + 241 = 761 px.
        QTest::newRow("one pixel short") << 760 << 1 << true;
        QTest::newRow("exactly the tiles' height") << 761 << 0 << true;
        QTest::newRow("one pixel more") << 762 << 0 << false;
    }

    void scrollBarAtRangeZero()
    {
        QFETCH(int, viewHeight);
        QFETCH(int, maximum);
        QFETCH(bool, enabled);
        for (int i = 0; i < 5; ++i)
            addUnit(QStringLiteral("ARMU%1").arg(i));
        QCOMPARE(open(), 5);
        m_view->resize(500, viewHeight);
        m_view->layoutTiles();
        QCOMPARE(m_view->surface()->height(), 761);
        QCOMPARE(m_view->scrollBar()->maximum(), maximum);
        QCOMPARE(m_view->scrollBar()->isEnabled(), enabled);
    }

    // The wheel over a tile scrolls the tiles and leaves the values alone,
    // unless the slider under the pointer holds the keyboard focus.
    void wheelOverTile_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("slider without focus") << false;
        QTest::newRow("slider focused by Tab") << true;
    }

    void wheelOverTile()
    {
        QFETCH(bool, focused);
        for (int i = 0; i < 12; ++i)
            addUnit(QStringLiteral("ARMU%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(open(), 12);
        m_view->resize(500, 400);
        m_view->layoutTiles();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        UnitTile *t = tile(0);
        if (focused) {
            t->sldUnitWeight->setFocus(Qt::TabFocusReason);
            QVERIFY(t->sldUnitWeight->hasFocus());
        }
        const QByteArray before = TestSupport::readFile(m_data.unitInfoPath());
        QScrollBar *bar = m_view->scrollBar();
        QCOMPARE(bar->value(), 0);
        // One notch towards the user (downwards).
        const QPointF at(10, 60);
        QWheelEvent wheel(at, t->sldUnitWeight->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t->sldUnitWeight, &wheel);
        if (focused) {
            QCOMPARE(bar->value(), 0);
            QVERIFY(t->sldUnitWeight->value() != 0);
            QVERIFY(TestSupport::readFile(m_data.unitInfoPath()) != before);
        } else {
            QCOMPARE(bar->value(), 251); // one row of tiles
            QCOMPARE(t->sldUnitWeight->value(), 0);
            QCOMPARE(TestSupport::readFile(m_data.unitInfoPath()), before);
        }
        // Over a label of a tile the wheel scrolls as well, upwards here.
        QWheelEvent up(QPointF(5, 5), t->txtunitinfo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t->txtunitinfo, &up);
        QCOMPARE(bar->value(), 0);
    }

    void tabOntoHiddenTileScrollsItIntoView()
    {
        for (int i = 0; i < 12; ++i)
            addUnit(QStringLiteral("ARMU%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(open(), 12);
        m_view->resize(500, 400);
        m_view->layoutTiles();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // Tile 7 is in the fourth row, at y 763, far below the 400 px view.
        UnitTile *t = tile(7);
        QCOMPARE(t->y(), 763);
        t->sldUnitLimit->setFocus(Qt::TabFocusReason);
        QScrollBar *bar = m_view->scrollBar();
        QCOMPARE(bar->value(), 763 + 241 + 10 - 400);
        // The focused control carries a mark of its own around it.
        QVERIFY(m_view->focusMark()->isVisible());
        QCOMPARE(m_view->focusMark()->geometry(),
            QRect(t->mapTo(m_view->surface(), t->sldUnitLimit->pos()), t->sldUnitLimit->size()).adjusted(-2, -2, 2, 2));
        QCOMPARE(m_view->surface()->y(), -bar->value());
        // A resize that moves the tiles to more columns takes the mark along.
        m_view->resize(900, 400);
        QVERIFY(t->y() != 763);
        QCOMPARE(m_view->focusMark()->geometry(),
            QRect(t->mapTo(m_view->surface(), t->sldUnitLimit->pos()), t->sldUnitLimit->size()).adjusted(-2, -2, 2, 2));
        m_view->resize(500, 400);
        // Back up to the first tile.
        tile(0)->chkLimit->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(bar->value(), 0);
    }

    // Including a unit again shows its header and status at once, without a
    // mouse move.
    void reincludedTileUpdatesAtOnce()
    {
        addUnit("ARMA");
        addUnit("ARMB");
        open();
        QSignalSpy header(m_view.get(), &CategoryView::headerChanged);
        QSignalSpy status(m_view.get(), &CategoryView::statusChanged);
        tile(1)->chkLimit->click(); // exclude
        QCOMPARE(header.last().at(0).toString(), QStringLiteral("KBOT - armb (About ARMB) - NOT INCLUDED"));
        tile(1)->chkLimit->click(); // include again
        QCOMPARE(header.last().at(0).toString(), QStringLiteral("KBOT - armb (About ARMB)"));
        QCOMPARE(header.last().at(1).value<QColor>(), QColor(220, 220, 220));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("About ARMB"));
        QVERIFY(tile(1)->emphasis());
    }

    // A locked tile says why in its tooltip and the status text.
    void lockedTileSaysWhy()
    {
        addUnit("ARMNOPIC", false);
        addUnit("ARMPIC");
        open();
        QSignalSpy status(m_view.get(), &CategoryView::statusChanged);
        m_view->hoverTile(0);
        QVERIFY(tile(0)->toolTip().startsWith(QStringLiteral("About ARMNOPIC\nLocked: the unit has no picture")));
        QVERIFY(status.last().at(0).toString().contains(QStringLiteral("Locked: the unit has no picture")));
        QVERIFY(tile(0)->toolTip().contains(QStringLiteral("the AI does not build")));
        m_view->hoverTile(1);
        QCOMPARE(tile(1)->toolTip(), QStringLiteral("About ARMPIC"));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("About ARMPIC"));
    }

    void hoverTexts()
    {
        addUnit("ARMA");
        addUnit("ARMB");
        open();
        QSignalSpy header(m_view.get(), &CategoryView::headerChanged);
        QSignalSpy status(m_view.get(), &CategoryView::statusChanged);
        m_view->hoverTile(0);
        QCOMPARE(header.last().at(0).toString(), QStringLiteral("KBOT - arma (About ARMA)"));
        QCOMPARE(header.last().at(1).value<QColor>(), QColor(220, 220, 220));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("About ARMA"));
        QVERIFY(tile(0)->emphasis());
        QVERIFY(!m_view->hoverFrame()->isHidden());
        QCOMPARE(m_view->hoverFrame()->pos(), tile(0)->pos() - QPoint(4, 4));

        tile(1)->chkLimit->click(); // exclude B: the handler hovers it
        m_view->hoverTile(1);
        QCOMPARE(header.last().at(0).toString(), QStringLiteral("KBOT - armb (About ARMB) - NOT INCLUDED"));
        QCOMPARE(header.last().at(1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("About ARMB- Not Included"));
        QVERIFY(m_view->hoverFrame()->isHidden());
        QVERIFY(tile(0)->emphasis()); // A keeps its emphasis
        QVERIFY(!tile(1)->emphasis());

        m_view->hoverTile(0);
        QVERIFY(!m_view->hoverFrame()->isHidden());
        QVERIFY(tile(0)->emphasis() && !tile(1)->emphasis());
    }

    void contextMenuOnPictureOnly()
    {
        addUnit("ARMA");
        addUnit("ARMB");
        open();
        QTest::mousePress(tile(0), Qt::RightButton, {}, QPoint(5, 200));
        QVERIFY(!m_view->contextMenu());
        QTest::mousePress(tile(1)->picUnit, Qt::RightButton, {}, QPoint(10, 10));
        QMenu *menu = m_view->contextMenu();
        QVERIFY(menu);
        QCOMPARE(m_view->contextMenuTile, 1);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("&Move this unit to a different category"));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Export Unit Pic "));
        QSignalSpy move(m_view.get(), &CategoryView::moveRequested);
        actions[0]->trigger();
        QCOMPARE(move.count(), 1);
        QCOMPARE(move.first().at(0).toInt(), 1);
        menu->close();
    }

    void bulkCommandsSkipLockedTiles()
    {
        addUnit("ARMA");
        addUnit("ARMB", false);
        addUnit("ARMC");
        addUnit("ARMD", false);
        addUnit("ARME");
        writeFile(m_data.unitInfoPath(),
            "[ARMA;]\r\nBuildMe=0\r\n[ARMB;]\r\nBuildMe=0\r\n[ARMC;]\r\nBuildMe=0\r\n"
            "[ARMD;]\r\nBuildMe=0\r\n[ARME;]\r\nBuildMe=0\r\n");
        QCOMPARE(open(), 5);
        m_view->buildAllDisplayed();
        QCOMPARE((QStringList { stored("ARMA", "BuildMe"), stored("ARMB", "BuildMe"), stored("ARMC", "BuildMe"),
                     stored("ARMD", "BuildMe"), stored("ARME", "BuildMe") }),
            (QStringList { "1", "0", "1", "0", "1" }));
        QVERIFY(tile(0)->chkBuildThisUnit->isChecked());
        QVERIFY(tile(0)->cirBuild->isHidden());
        m_view->buildNoneDisplayed();
        for (const char *unit : { "ARMA", "ARMB", "ARMC", "ARMD", "ARME" })
            QCOMPARE(stored(unit, "BuildMe"), QStringLiteral("0"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(m_table[i].BuildMe, 0);
        QVERIFY(tile(0)->chkDontBuildThisUnit->isChecked());
    }

    // Only the rows in sight and one either side are built: in a 500 x 600
    // view (two columns; rows 0 to 2 in sight at the top, 26 to 29 at the
    // end) that is eight tiles, the same eight widgets wherever it is
    // scrolled.
    void onlyTilesInSightAreBuilt()
    {
        addNumberedUnits(60);
        QCOMPARE(open(), 60);
        QCOMPARE(m_view->tileCount(), 60);
        QCOMPARE(tileWidgets(), 8);
        QSet<UnitTile *> widgets;
        for (int i = 0; i < 8; ++i)
            widgets.insert(tile(i));
        scrollToEnd();
        QCOMPARE(tileWidgets(), 8);
        for (int i = 52; i < 60; ++i) {
            QVERIFY2(widgets.contains(tile(i)), qPrintable(QString::number(i)));
            QVERIFY(tile(i)->isVisible());
        }
        m_view->scrollBar()->setValue(0);
        QCOMPARE(tileWidgets(), 8);
        QCOMPARE(tile(0)->unitName, QStringLiteral("ARMU00;"));
    }

    // A tile taken over by another unit shows that unit whole: its values,
    // its state, its name and picture, and what was changed on it or
    // elsewhere while it was out of sight.
    void reusedTilesShowTheirUnits()
    {
        addNumberedUnits(60);
        open();
        m_view->hoverTile(1);
        QVERIFY(tile(1)->emphasis());
        tile(2)->chkDontBuildThisUnit->click(); // unit 2: Don't Build, signed
        QVERIFY(tile(2)->cirBuild->isVisibleTo(tile(2)));
        // Changed elsewhere while its tile is not built: unit 55.
        QString error;
        QVERIFY(m_view->history()->values().setField(
            55, QStringLiteral("ARMU55;"), UnitField::Weight, QStringLiteral("77"), &error));
        QVERIFY(!m_view->builtTile(55));
        scrollToEnd();
        for (int i = 52; i < 60; ++i) {
            UnitTile *t = tile(i);
            const QString name = QStringLiteral("ARMU%1").arg(i);
            const bool included = i % 5 != 0;
            const bool build = i % 3 != 0;
            const int weight = i == 55 ? 77 : i;
            QCOMPARE(t->unitName, name + QLatin1Char(';'));
            QCOMPARE(t->index(), i);
            QCOMPARE(t->objectName(), QStringLiteral("Frame1(%1)").arg(i));
            QCOMPARE(t->caption(), name.toLower());
            QCOMPARE(t->toolTip(), QStringLiteral("About ") + name);
            QCOMPARE(t->sldUnitWeight->value(), weight);
            QCOMPARE(t->sldUnitLimit->value(), i % 50);
            QCOMPARE(t->txtunitinfo->text(),
                name + QStringLiteral("\r\n")
                    + (weight > 10 ? QStringLiteral("Weight: %1\r\n(game reads 1)") : QStringLiteral("\r\nWeight: %1"))
                          .arg(weight / 10.0)
                    + QStringLiteral("\r\nLimit: %1").arg(i % 50));
            QCOMPARE(t->chkBuildThisUnit->isChecked(), build);
            QCOMPARE(t->chkDontBuildThisUnit->isChecked(), !build);
            QCOMPARE(t->chkLimit->isChecked(), included);
            QCOMPARE(t->chkLimit->text(),
                included ? QStringLiteral("This unit is included") : QStringLiteral("This unit is not included"));
            QCOMPARE(t->sldUnitWeight->isEnabled(), included);
            QCOMPARE(t->chkBuildThisUnit->isEnabled(), included);
            QCOMPARE(t->shpinclude->isVisibleTo(t), !included);
            QCOMPARE(t->cirBuild->isVisibleTo(t), included && !build);
            QCOMPARE(t->captionGrey(), !included);
            QVERIFY(!t->emphasis());
            QCOMPARE(m_view->pictureAreaImage(i).pixel(10, 10), QColor(Qt::darkGreen).rgb());
        }
        m_view->scrollBar()->setValue(0);
        QVERIFY(tile(1)->emphasis());
        QVERIFY(!tile(0)->emphasis());
        QVERIFY(tile(2)->cirBuild->isVisibleTo(tile(2)));
        QVERIFY(tile(2)->chkDontBuildThisUnit->isChecked());
        QCOMPARE(stored("ARMU02", "BuildMe"), QStringLiteral("0"));
    }

    // Opening a large category, scrolling it through, resizing it and
    // hovering its tiles writes nothing.
    void openScrollAndResizeWriteNothing()
    {
        for (int i = 0; i < 300; ++i)
            addUnit(QStringLiteral("ARMV%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 == 0);
        writeFile(m_data.unitInfoPath(),
            "[ARMV000;]\r\nWeight=9.5\r\nLimit=2.5\r\nBuildMe=1.0\r\n[ARMV001;]\r\nIncludeMe=0\r\n"
            "[ARMV002;]\r\nIncludeMe=0\r\nBuildMe=0\r\n[ARMV299;]\r\nWeight=1e30\r\n");
        QString error;
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        const QByteArray before = TestSupport::readFile(m_data.unitInfoPath());
        QCOMPARE(show(), 300);
        m_view->syncFirstTileBuild();
        QScrollBar *bar = m_view->scrollBar();
        for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            m_view->hoverTile(int(m_view->tileCount()) * value / bar->maximum() / 2);
        }
        for (const QSize &size : { QSize(900, 700), QSize(150, 300), QSize(1300, 1000), QSize(500, 600) }) {
            m_view->resize(size);
            scrollToEnd();
            QVERIFY(!m_view->grab().isNull());
        }
        m_view->tile(150);
        QCOMPARE(TestSupport::readFile(m_data.unitInfoPath()), before);
    }

    // Tab walks the tiles in their order, whichever widgets they are and
    // whether they are built: from a tile's last control to the next tile's
    // first, bringing it into sight; Shift+Tab back.
    void tabWalksTheTilesInOrder()
    {
        addNumberedUnits(20);
        open();
        m_view->resize(500, 400); // rows 0 to 2 built at the top
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // The widgets change places: scrolled to the end and back.
        scrollToEnd();
        m_view->scrollBar()->setValue(0);
        QVERIFY(!m_view->builtTile(6));
        tile(4)->chkBuildThisUnit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile(5)->chkLimit); // not included: its only control
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        UnitTile *sixth = m_view->builtTile(6);
        QVERIFY(sixth);
        QCOMPARE(QApplication::focusWidget(), sixth->sldUnitLimit);
        QCOMPARE(m_view->scrollBar()->value(), 763 + 241 + 10 - 400); // its row in sight
        // Of the two build buttons, the one that took the focus is the Tab
        // stop, as with any pair of exclusive buttons.
        for (QWidget *next : { (QWidget *)sixth->sldUnitWeight, (QWidget *)sixth->chkLimit,
                 (QWidget *)sixth->chkDontBuildThisUnit, (QWidget *)tile(7)->sldUnitLimit }) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        for (QWidget *previous :
            { (QWidget *)sixth->chkDontBuildThisUnit, (QWidget *)sixth->chkLimit, (QWidget *)sixth->sldUnitWeight,
                (QWidget *)sixth->sldUnitLimit, (QWidget *)tile(5)->chkLimit, (QWidget *)tile(4)->chkBuildThisUnit }) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), previous);
        }
        QCOMPARE(m_view->scrollBar()->value(), 10 + 2 * 251 - 10); // tile 4's row on top
    }

    // The control holding the keyboard focus stays with its unit while the
    // tiles scroll: the keys go on changing that unit only.
    void focusedTileKeepsItsUnitWhileScrolledAway()
    {
        addNumberedUnits(60);
        open();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QSlider *slider = tile(1)->sldUnitWeight;
        slider->setFocus(Qt::TabFocusReason);
        scrollToEnd();
        QCOMPARE(tile(1)->sldUnitWeight, slider);
        QCOMPARE(QApplication::focusWidget(), slider);
        QTest::keyClick(slider, Qt::Key_Down); // inverted: down adds
        QCOMPARE(stored("ARMU01", "Weight"), QStringLiteral("2"));
        for (int i = 52; i < 60; ++i)
            QCOMPARE(stored(QStringLiteral("ARMU%1").arg(i), "Weight"), QString::number(i));
    }

    // A picture is read when its tile first comes into sight, not when the
    // category opens, and kept while the category is open.
    void picturesReadWhenSeenAndKept()
    {
        addNumberedUnits(40);
        open();
        // Of another size each time: the file's bytes differ even within
        // the same second.
        auto paint = [this](const QColor &colour, int size) {
            QImage image(size, size, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(m_data.convertedPicsDir() + QStringLiteral("/armu39.BMP"), "BMP"));
        };
        paint(Qt::red, 95);
        scrollToEnd();
        QCOMPARE(m_view->pictureAreaImage(39).pixel(10, 10), QColor(Qt::red).rgb());
        paint(Qt::blue, 94);
        m_view->scrollBar()->setValue(0);
        scrollToEnd();
        QCOMPARE(m_view->pictureAreaImage(39).pixel(10, 10), QColor(Qt::red).rgb());
        m_view->chooseCategory(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        QCOMPARE(m_view->pictureAreaImage(39).pixel(10, 10), QColor(Qt::blue).rgb());
    }

    void failedWritesAreReportedOnce()
    {
        addUnit("ARMPW");
        open();
        // The unit database file turns into something that cannot be written.
        QFile::remove(m_data.unitInfoPath());
        QDir().mkpath(m_data.unitInfoPath());
        MessageBox::takeLog();
        for (int i = 0; i < 5; ++i)
            tile(0)->sldUnitWeight->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCoreApplication::processEvents();
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("UnitInfo.dat")), qPrintable(log.first()));
        QCOMPARE(m_table[0].Weight, QStringLiteral("5"));
    }
};

QTEST_MAIN(TestCategoryView)
#include "tst_categoryview.moc"
