// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace Tactiko::MainLayout {

/// The main window is designed in twips (1/1440 inch); 15 twips make one
/// logical pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int toPixels(double twips) { return int(twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5)); }
constexpr int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Designed sizes, in twips.
constexpr int kDesignWidth = 9390;
constexpr int kDesignHeight = 7785;
constexpr int kTopStripHeight = 1515;
constexpr int kRowHeight = 555;
constexpr int kRaceRowTop = 480;
constexpr int kHeaderStripLeft = 30;
constexpr int kHeaderStripTop = 1080;
constexpr int kHeaderStripHeight = 405;
constexpr int kLeftPanelWidth = 2505;
constexpr int kTitleHeight = 255;
constexpr int kListLeft = 30;
constexpr int kListTop = 270;
constexpr int kProgressHeight = 195;
constexpr int kSplitterWidth = 60;
constexpr int kSplitterMinimum = 1500;
constexpr int kStatusBarHeight = 375;
constexpr int kIconSizePixels = 32;

/// What the resize needs to know, in twips unless named in pixels.
struct Input
{
    int windowWidth = kDesignWidth;   // the main window's outer size
    int windowHeight = kDesignHeight;
    int splitterLeft = kLeftPanelWidth - kSplitterWidth;
    int tileViewHeight = 0;           // the tile view's current height
    bool tileViewVisible = false;
    int headerStripInnerWidthPixels = 0; // after the strip got its new width
};

/// Where everything goes. Sizes in twips, except where named in pixels.
struct Result
{
    int leftPanelWidth = 0;
    int splitterHeight = 0;
    bool moveTileView = false;
    QRect tileView;              // relative to the area right of the left panel, below the top strip
    int categoryListWidth = 0;   // also the title's, the column's and the progress bar's width
    int categoryListHeight = 0;
    int progressTop = 0;
    int toolbarRowWidth = 0;     // Frame2
    int raceRowWidth = 0;        // Frame1
    int headerStripWidth = 0;
    int iconLeftPixels = 0;
    int titleWidthPixels = 0;
};

/// The resize rules of the main window.
Result compute(const Input &in);

/// The header strip's gradient: the column step for an inner width in pixels
/// (inner width / 255, rounded half to even); 0 means no gradient is drawn.
int gradientStep(int innerWidthPixels);

/// The grey level (0..255) of column x of a strip with the given step: the
/// level rises by one at every multiple of the step, x = 0 included.
int gradientLevel(int x, int step);

/// The splitter's new left (twips) for a drag to position p (twips, splitter
/// left plus the pointer's x) in a window of the given outer width: kept
/// between 1500 and window width / 1.7; exactly at the maximum it stays where
/// it was.
int splitterLeft(int p, int windowWidth, int currentLeft);

} // namespace Tactiko::MainLayout
