// The shop, its purchases and ads in a real window under Xvfb, pressed with
// real mouse events (xdotool) where the client reports its buttons settled
// (--report-buttons): the consent, the daily streak, the no-coins pop-up's
// shop button (which also asks for an interstitial, closed by its button), a
// coin pack bought on the store's sheet, a rewarded video watched to its end.
// Frames of each step go to <build>/shop-window/ for a person to look at
// (the first: the streak just claimed, the no-coins pop-up behind it).
// Skipped only when Xvfb or xdotool cannot run here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "tests/support/ReportedWindow.h"

namespace {
std::string Escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([/.])"), R"(\$&)"); }

class ShopWindow : public ReportedWindow {
protected:
    bool Said(const std::string& line) { return Logged(Escaped(line), 10); }
};
}  // namespace

TEST_F(ShopWindow, FromTheNoCoinsPopUpBuyACoinPackWatchAVideoAndCloseAnInterstitial) {
    shots = std::filesystem::path(std::getenv("SCRATCH_BIN_DIR")).parent_path() / "shop-window";
    ASSERT_TRUE(Launch({"--data-dir", (dir / "data").string(), "--seed", "5", "--screen", "NoCoinsPopUp"}));

    ASSERT_TRUE(Tap("TermScreen/Panel/BtnAccept", 40));
    ASSERT_TRUE(Tap("DailyStreak/Panel/Claim"));
    ASSERT_TRUE(Said("ads: the banner is shown at the bottom"));

    // The shop opens over a fresh history, and the interstitial that asks for comes over it.
    ASSERT_TRUE(Tap("NoCoinsPopUp/Panel/BtnStore", 20, "1-streak-claimed"));
    ASSERT_TRUE(Said("ads: showing the interstitial"));
    ASSERT_TRUE(Tap("AdView/BtnClose", 20, "2-interstitial"));
    ASSERT_TRUE(Said("Interstitial ad has been closed."));

    ASSERT_TRUE(Press("ShopScreen/Tabs/TabCoins", 20, "3-shop"));
    ASSERT_TRUE(Tap("Content/Coins1/BtnBuy", 20, "", true));   // goes while the purchase is pending
    ASSERT_TRUE(Tap("PurchaseSheet/Sheet/BtnBuy", 20, "4-sheet"));
    ASSERT_TRUE(Said("products: purchase completed: Coins 1"));

    // The packs take taps again once the purchase is over.
    ASSERT_TRUE(Press("ShopScreen/Tabs/TabDeals", 20));
    ASSERT_TRUE(Tap("Content/FreeCoins/BtnVideo", 30, "5-bought", true));
    ASSERT_TRUE(Tap("AdView/BtnClose", 30, "6-video")) << "the close button comes once the video has played";
    ASSERT_TRUE(Said("ads: a rewarded video was watched to the end; 50000 coins paid"));
    ASSERT_TRUE(Press("Content/DailyDeal/BtnBuy", 10, "7-rewarded"));   // a shot of the shop after the reward, no purchase
    ASSERT_TRUE(Tap("PurchaseSheet/Sheet/BtnCancel"));

    kill(app, SIGTERM);
    int status = 0;
    ASSERT_TRUE(Exited(status, 20)) << "the game did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
}
