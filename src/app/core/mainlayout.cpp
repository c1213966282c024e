// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainlayout.h"

#include <cmath>

namespace Tactiko::MainLayout {

Result compute(const Input &in)
{
    Result r;
    // The left panel spans the splitter's left edge plus its width. With the default input that is
    // 2445 + 60 = 2505, making the category list 2505 - 105 = 2400 wide.
    r.leftPanelWidth = in.splitterLeft + kSplitterWidth;
    r.splitterHeight = in.tileViewHeight + 50;
    r.moveTileView = in.tileViewVisible;
    // A hidden tile view keeps a null rectangle; at the design size a visible one is 9390 - 2505 -
    // 200 = 6685 wide.
    if (in.tileViewVisible) {
        r.tileView = QRect(0, 0, in.windowWidth - r.leftPanelWidth - 200,
                           in.windowHeight - kTopStripHeight - kStatusBarHeight - 745);
    }
    r.categoryListWidth = r.leftPanelWidth - 105;
    // At the design height this gives 7785 - 1515 - 375 - 195 - 255 - 750 = 4695, which puts the
    // progress bar at 270 + 4695 + 50 = 5015.
    r.categoryListHeight =
        in.windowHeight - kTopStripHeight - kStatusBarHeight - kProgressHeight - kTitleHeight - 750;
    r.toolbarRowWidth = in.windowWidth - 125;
    r.headerStripWidth = in.windowWidth - 150;
    r.iconLeftPixels = in.headerStripInnerWidthPixels - kIconSizePixels;
    r.titleWidthPixels = in.headerStripInnerWidthPixels - 50;
    r.raceRowWidth = in.windowWidth - 125;
    r.progressTop = kListTop + r.categoryListHeight + 50;
    return r;
}

int gradientStep(int innerWidthPixels)
{
    // Widths below 128 give a step of 0 (127 / 255 ≈ 0.498 rounds to 0); 128 gives 1 and 400 gives
    // 2.
    if (innerWidthPixels <= 0)
        return 0;
    // nearbyint rounds halves to the even number in the default rounding mode.
    return int(std::nearbyint(double(innerWidthPixels) / 255.0));
}

int gradientLevel(int x, int step)
{
    if (step <= 0 || x < 0)
        return 0;
    // With step 2, columns 0 and 1 get level 1 and column 2 gets level 2; from column 508 on the
    // level would pass 255 and is held there.
    const int level = x / step + 1;
    return level > 255 ? 255 : level;
}

int splitterLeft(int p, int windowWidth, int currentLeft)
{
    // For a 9390-wide window the limit is about 5523.5, so a drag to 6000 lands at 5524. The
    // minimum is checked first, so it wins even when a narrow window puts the limit below 1500.
    const double m = windowWidth / 1.7;
    if (p < kSplitterMinimum)
        return kSplitterMinimum;
    if (p < m)
        return p;
    if (p > m)
        return int(std::lround(m));
    return currentLeft;
}

} // namespace Tactiko::MainLayout
