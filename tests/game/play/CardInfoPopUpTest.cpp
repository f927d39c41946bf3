// The prize table pop-up of the game screen.
#include <gtest/gtest.h>

#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/play/CardInfoPopUp.h"
#include "game/play/GameController.h"
#include "tests/game/play/GameScreenFixture.h"

TEST(CardInfoPopUp, ListsEveryIconWithItsValueInPercentOfTheBet) {
    GameScreen g;
    g.Press("Top/BtnInfo");
    Object& popUp = g.At("PopUps/CardInfoPopUp");
    ASSERT_TRUE(popUp.IsActive());
    g.Advance(0.4);  // it fills its table when it first runs; the pop-up has grown

    const char* percent[15] = {"0", "25", "50", "75", "100", "150", "200", "250", "300", "400", "500", "700", "1000", "1500", "2000"};
    auto* table = popUp.GetComponent<CardInfoPopUp>();
    for (int j = 0; j < 15; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(table->values[size_t(j)], std::stod(percent[j]));
        EXPECT_EQ(popUp.Find("Rows/Row" + std::to_string(j) + "/Value")->GetComponent<Text>()->GetText(), percent[j]);
        EXPECT_EQ(popUp.Find("Rows/Row" + std::to_string(j) + "/Icon")->GetComponent<Image>()->sprite,
                  g.Controller().cardIcons[size_t(j)]);
    }
    g.Press("PopUps/CardInfoPopUp/Panel/BtnClose");
    g.Advance(0.3);
    EXPECT_FALSE(popUp.IsActive());
}

TEST(CardInfoPopUp, FloorsTheMultiplierInSinglePrecision) {
    GameScreen g;
    // 0.13f is a little below 0.13: times 100 in double precision it floors to 12, in single precision to 13.
    g.Dao().prizeWinMultiplier[3] = 0.13f;
    auto* table = g.At("PopUps/CardInfoPopUp").GetComponent<CardInfoPopUp>();
    table->Init();
    EXPECT_EQ(table->values[3], 13);
}
