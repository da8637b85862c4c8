#include <gtest/gtest.h>

// The star engine and the drawing surface need no Qt: their tests start no
// QApplication, so a hidden dependency on one shows as a failure here.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
