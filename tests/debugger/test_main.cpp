// The front end's tests share one library start-up per process; listing the tests needs none.
#include <gtest/gtest.h>

#include "frontend_fixture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) open_frontend_screen();
    return RUN_ALL_TESTS();
}
