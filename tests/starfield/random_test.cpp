/*
 * Pins the random draws and what is built on them: the draw sequence, star speeds and starting
 * switches. Some tests follow the sequence from state 1; others use the inverse helpers to force a
 * chosen next draw and then check what comes out of it.
 */
#include "starfieldtest.h"

#include <array>

using RandomTest = StarfieldTest;

TEST_F(RandomTest, FreshRunDrawsTheKnownSequence)
{
    EXPECT_EQ(GetStarRandState(), 1u);
    const std::array<int, 5> expected = {41, 18467, 6334, 26500, 19169};
    for (int r : expected)
        EXPECT_EQ(StarRand(), r);
}

// A draw steps the state first and then returns bits 16 to 30 of the new state, so 0x8000FFFF
// gives 0: neither the top bit nor the low half counts.
TEST_F(RandomTest, DrawIsBitsSixteenToThirtyOfTheState)
{
    struct Case
    {
        std::uint32_t next;
        int draw;
    };
    const Case cases[] = {{0xFFFF0000u, 0x7FFF}, {0x8000FFFFu, 0}, {0x12345678u, 0x1234}};
    for (const Case& c : cases) {
        SetStarRandState(StateBefore(c.next));
        EXPECT_EQ(StarRand(), c.draw);
        EXPECT_EQ(GetStarRandState(), c.next);
    }
}

TEST_F(RandomTest, StateBeforeDrawHelperHitsEveryValue)
{
    for (int r : {0, 1, 41, 256, 257, 17969, 32766, 32767}) {
        SetStarRandState(StateBeforeDraw(r));
        EXPECT_EQ(StarRand(), r);
    }
}

TEST_F(RandomTest, FirstFiveStarsGetTheKnownSpeeds)
{
    const std::array<std::uint32_t, 5> expected = {1, 144, 50, 207, 150};
    for (std::uint32_t speed : expected) {
        // Each construction takes one draw: 18467 * 255 / 32767 is 143, plus 1 gives 144.
        const CStar star;
        EXPECT_EQ(star.m_nSpeed, speed);
        EXPECT_EQ(star.m_x, 0);
        EXPECT_EQ(star.m_y, 0);
        EXPECT_TRUE(star.m_bFresh);
    }
    EXPECT_EQ(GetStarRandState(), StateAfterDraws(1, 5));
}

TEST_F(RandomTest, SpeedCoversOneToTwoFiftySix)
{
    struct Case
    {
        int draw;
        std::uint32_t speed;
    };
    // The speed first rises between draws 128 and 129, and only draw 32767 reaches 256.
    const Case cases[] = {{0, 1}, {128, 1}, {129, 2}, {16383, 128}, {32766, 255}, {32767, 256}};
    for (const Case& c : cases) {
        SetStarRandState(StateBeforeDraw(c.draw));
        EXPECT_EQ(CStar().m_nSpeed, c.speed) << "draw " << c.draw;
    }
}

TEST_F(RandomTest, SwitchesStartAsAFreshRunHasThem)
{
    // Each switch starts opposite to its fresh value, so a reset that skipped one would fail.
    g_bReverse = g_bVertical = g_bRed = g_bGreen = true;
    g_bBlue = g_bSmooth = false;
    ResetSwitches();
    EXPECT_FALSE(g_bReverse);
    EXPECT_FALSE(g_bVertical);
    EXPECT_FALSE(g_bRed);
    EXPECT_FALSE(g_bGreen);
    EXPECT_TRUE(g_bBlue);
    EXPECT_TRUE(g_bSmooth);
    EXPECT_EQ(sizeof(g_bReverse), 1u);
}
